#include "Platform/gtk/ViewWidget.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Platform/View.h"
#include "Platform/gtk/CallbackGuard.h"

// The container widget type. Its children are the subviews' widgets (each one
// of this type, placed at the frame it stores) and at most one content widget
// that fills it and is kept first, so it is drawn beneath everything else.
struct AmbrelViewWidget {
    GtkWidget parent;
    platform::Rect frame;
    GtkWidget* content;
    std::function<void(platform::Size)>* allocationObserver;
};

struct AmbrelViewWidgetClass {
    GtkWidgetClass parentClass;
};

G_DEFINE_TYPE(AmbrelViewWidget, ambrel_view_widget, GTK_TYPE_WIDGET)

#define AMBREL_TYPE_VIEW_WIDGET (ambrel_view_widget_get_type())
#define AMBREL_VIEW_WIDGET(object) (G_TYPE_CHECK_INSTANCE_CAST((object), AMBREL_TYPE_VIEW_WIDGET, AmbrelViewWidget))
#define AMBREL_IS_VIEW_WIDGET(object) (G_TYPE_CHECK_INSTANCE_TYPE((object), AMBREL_TYPE_VIEW_WIDGET))

namespace {

// Set while a window's root view takes its new size, so that the frames it
// hands down do not queue another layout from inside this one.
bool s_allocating = false;

void allocateChild(GtkWidget* child, int x, int y, int width, int height)
{
    // GTK wants every child measured before it is allocated, and never
    // allocated below its minimum.
    int minimumWidth = 0;
    int minimumHeight = 0;
    gtk_widget_measure(child, GTK_ORIENTATION_HORIZONTAL, -1, &minimumWidth, nullptr, nullptr, nullptr);
    gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, -1, &minimumHeight, nullptr, nullptr, nullptr);
    GtkAllocation allocation { x, y, std::max(width, minimumWidth), std::max(height, minimumHeight) };
    gtk_widget_size_allocate(child, &allocation, -1);
}

int pixels(double value)
{
    return int(std::lround(value));
}

} // namespace

static void ambrel_view_widget_measure(GtkWidget* widget, GtkOrientation orientation, int, int* minimum, int* natural,
    int* minimumBaseline, int* naturalBaseline)
{
    auto* self = AMBREL_VIEW_WIDGET(widget);
    // A view takes what its superview gives it, so it asks for nothing; its
    // natural size is its frame's.
    *minimum = 0;
    *natural = pixels(orientation == GTK_ORIENTATION_HORIZONTAL ? self->frame.width : self->frame.height);
    *minimumBaseline = -1;
    *naturalBaseline = -1;
}

static void ambrel_view_widget_size_allocate(GtkWidget* widget, int width, int height, int)
{
    auto* self = AMBREL_VIEW_WIDGET(widget);
    if (self->allocationObserver && (pixels(self->frame.width) != width || pixels(self->frame.height) != height)) {
        s_allocating = true;
        platform::gtk::guardCallback("ViewWidget size_allocate",
            [&] { (*self->allocationObserver)(platform::Size { double(width), double(height) }); });
        s_allocating = false;
    }
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        if (!gtk_widget_should_layout(child))
            continue;
        if (child == self->content) {
            allocateChild(child, 0, 0, width, height);
        } else if (AMBREL_IS_VIEW_WIDGET(child)) {
            const auto& frame = AMBREL_VIEW_WIDGET(child)->frame;
            allocateChild(child, pixels(frame.x), pixels(frame.y), pixels(frame.width), pixels(frame.height));
        }
    }
}

static void ambrel_view_widget_dispose(GObject* object)
{
    auto* widget = GTK_WIDGET(object);
    while (GtkWidget* child = gtk_widget_get_first_child(widget))
        gtk_widget_unparent(child);
    AMBREL_VIEW_WIDGET(object)->content = nullptr;
    G_OBJECT_CLASS(ambrel_view_widget_parent_class)->dispose(object);
}

static void ambrel_view_widget_finalize(GObject* object)
{
    delete AMBREL_VIEW_WIDGET(object)->allocationObserver;
    G_OBJECT_CLASS(ambrel_view_widget_parent_class)->finalize(object);
}

static void ambrel_view_widget_class_init(AmbrelViewWidgetClass* klass)
{
    G_OBJECT_CLASS(klass)->dispose = ambrel_view_widget_dispose;
    G_OBJECT_CLASS(klass)->finalize = ambrel_view_widget_finalize;
    GTK_WIDGET_CLASS(klass)->measure = ambrel_view_widget_measure;
    GTK_WIDGET_CLASS(klass)->size_allocate = ambrel_view_widget_size_allocate;
    gtk_widget_class_set_css_name(GTK_WIDGET_CLASS(klass), "ambrelview");
}

static void ambrel_view_widget_init(AmbrelViewWidget* self)
{
    self->frame = {};
    self->content = nullptr;
    self->allocationObserver = nullptr;
    // Subviews may lie partly outside their superview, as on the phone; the
    // window still clips them.
    gtk_widget_set_overflow(GTK_WIDGET(self), GTK_OVERFLOW_VISIBLE);
}

namespace platform::gtk {

ViewWidget::ViewWidget(Rect frame)
    : m_widget(GObjectPtr<GtkWidget>::adopt(GTK_WIDGET(g_object_new(AMBREL_TYPE_VIEW_WIDGET, nullptr))))
{
    AMBREL_VIEW_WIDGET(m_widget.get())->frame = frame;
}

ViewWidget::~ViewWidget()
{
    // A view that goes away leaves its superview's widget; a window's root
    // widget is taken out by its window.
    GtkWidget* widget = m_widget.get();
    GtkWidget* parent = gtk_widget_get_parent(widget);
    if (parent && AMBREL_IS_VIEW_WIDGET(parent))
        gtk_widget_unparent(widget);
    if (m_backgroundProvider)
        gtk_style_context_remove_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(m_backgroundProvider.get()));
}

void ViewWidget::setFrame(Rect frame)
{
    auto* self = AMBREL_VIEW_WIDGET(m_widget.get());
    if (self->frame == frame)
        return;
    self->frame = frame;
    if (s_allocating)
        return;
    gtk_widget_queue_resize(m_widget.get());
}

void ViewWidget::setHidden(bool hidden)
{
    gtk_widget_set_visible(m_widget.get(), !hidden);
}

void ViewWidget::setAlpha(double alpha)
{
    gtk_widget_set_opacity(m_widget.get(), std::clamp(alpha, 0.0, 1.0));
}

void ViewWidget::setBackgroundColor(const std::optional<Color>& color)
{
    GtkStyleContext* style = gtk_widget_get_style_context(m_widget.get());
    if (!color) {
        if (m_backgroundProvider)
            gtk_style_context_remove_provider(style, GTK_STYLE_PROVIDER(m_backgroundProvider.get()));
        m_backgroundProvider.reset();
        return;
    }
    if (!m_backgroundProvider) {
        m_backgroundProvider = GObjectPtr<GtkCssProvider>::adopt(gtk_css_provider_new());
        gtk_style_context_add_provider(style, GTK_STYLE_PROVIDER(m_backgroundProvider.get()), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    auto channel = [](double value) { return pixels(std::clamp(value, 0.0, 1.0) * 255); };
    // CSS numbers must not follow the locale's decimal separator.
    char alpha[G_ASCII_DTOSTR_BUF_SIZE];
    g_ascii_formatd(alpha, sizeof alpha, "%.4f", std::clamp(color->alpha, 0.0, 1.0));
    std::string css = "ambrelview { background-color: rgba(" + std::to_string(channel(color->red)) + ","
        + std::to_string(channel(color->green)) + "," + std::to_string(channel(color->blue)) + "," + alpha + "); }";
    gtk_css_provider_load_from_data(m_backgroundProvider.get(), css.c_str(), gssize(css.size()));
}

void ViewWidget::setSubviews(const std::vector<std::shared_ptr<View>>& subviews)
{
    GtkWidget* container = m_widget.get();
    std::vector<GtkWidget*> wanted;
    for (const auto& subview : subviews)
        if (auto* backed = dynamic_cast<WidgetBacked*>(subview.get()))
            wanted.push_back(backed->widget());

    // Drop the widgets of views that left, then append the wanted ones in
    // order: appending a child that is already here moves it to the end.
    for (GtkWidget* child = gtk_widget_get_first_child(container); child;) {
        GtkWidget* next = gtk_widget_get_next_sibling(child);
        if (child != AMBREL_VIEW_WIDGET(container)->content && std::find(wanted.begin(), wanted.end(), child) == wanted.end())
            gtk_widget_unparent(child);
        child = next;
    }
    for (GtkWidget* child : wanted) {
        if (GtkWidget* parent = gtk_widget_get_parent(child); parent && parent != container)
            gtk_widget_unparent(child);
        if (!gtk_widget_get_parent(child))
            gtk_widget_set_parent(child, container);
        gtk_widget_insert_before(child, container, nullptr);
    }
}

void ViewWidget::setContent(GtkWidget* content)
{
    auto* self = AMBREL_VIEW_WIDGET(m_widget.get());
    if (self->content)
        gtk_widget_unparent(self->content);
    self->content = content;
    if (content)
        gtk_widget_insert_after(content, m_widget.get(), nullptr);
}

void ViewWidget::setAllocationObserver(GtkWidget* viewWidget, std::function<void(Size)> observer)
{
    if (!AMBREL_IS_VIEW_WIDGET(viewWidget))
        return;
    auto* self = AMBREL_VIEW_WIDGET(viewWidget);
    delete self->allocationObserver;
    self->allocationObserver = observer ? new std::function<void(Size)>(std::move(observer)) : nullptr;
}

} // namespace platform::gtk
