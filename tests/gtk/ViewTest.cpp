/*
 * Checks that GtkView and GtkWindowHost carry frames, stacking order, visibility, opacity and
 * moves between superviews onto real GTK widgets. It also checks that closing the window calls its
 * handler once and that presentAlert answers once. The fixture shows a 400×300 window with an
 * empty root view. placed asks GTK where a view's widget sits relative to the root, and laidOutAt
 * polls that, because layout happens on later main-loop turns. findButton and findEntry walk an
 * alert's widget tree depth-first, so a test can press a button or type text as a user would.
 */
#include "gtk/GtkTestSupport.h"

#include <gtk/gtk.h>

#include "Platform/gtk/GtkAlert.h"

namespace gtktest {
namespace {

using platform::Rect;
using platform::gtk::GtkView;

class ViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<platform::gtk::GtkWindowHost>(platform::Size { 400, 300 }, "views");
        // The root starts with an empty frame; the host sizes it to the window, which the first
        // test checks as 0,0,400,300.
        root = std::make_shared<GtkView>(Rect {});
        window->setRootView(root);
        window->show();
    }

    // Where GTK placed the view, in the root's coordinates, once it has laid out.
    std::optional<Rect> placed(const std::shared_ptr<GtkView>& view)
    {
        graphene_rect_t bounds;
        // gtk_widget_compute_bounds fails before layout or when the widget is not under the root,
        // and that counts as not placed.
        if (!gtk_widget_compute_bounds(view->widget(), root->widget(), &bounds))
            return std::nullopt;
        return Rect { bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height };
    }
    bool laidOutAt(const std::shared_ptr<GtkView>& view, Rect expected)
    {
        // GTK places widgets only on a later frame, not when setFrame or addSubview returns, hence
        // the wait of up to five seconds.
        return waitFor([&] { return placed(view) == expected; }, 5s);
    }

    std::unique_ptr<platform::gtk::GtkWindowHost> window;
    std::shared_ptr<GtkView> root;
};

TEST_F(ViewTest, FramesPlaceWidgetsAndTheRootFollowsTheWindow)
{
    EXPECT_EQ(root->frame(), (Rect { 0, 0, 400, 300 }));
    auto child = std::make_shared<GtkView>(Rect { 10, 20, 100, 50 });
    auto filler = std::make_shared<GtkView>(Rect { 0, 0, 400, 300 });
    // The filler tracks its superview's size, so once the window grows to 500×350 its frame also
    // becomes 0,0,500,350.
    filler->setAutoresizesWithSuperview(true);
    root->addSubview(child);
    root->addSubview(filler);
    EXPECT_TRUE(laidOutAt(child, { 10, 20, 100, 50 })) << "child not placed at its frame";

    child->setFrame({ 30, 40, 60, 70 });
    EXPECT_TRUE(laidOutAt(child, { 30, 40, 60, 70 }));

    // The root frame follows the window only on a later turn of the loop, so the test waits for it
    // instead of checking at once.
    gtk_window_set_default_size(window->window(), 500, 350);
    EXPECT_TRUE(waitFor([&] { return root->frame() == Rect { 0, 0, 500, 350 }; }, 5s)) << "root did not follow the window";
    EXPECT_EQ(filler->frame(), (Rect { 0, 0, 500, 350 }));
    EXPECT_TRUE(laidOutAt(filler, { 0, 0, 500, 350 }));
}

TEST_F(ViewTest, LaterSubviewsLieAboveAndStateReachesTheWidgets)
{
    auto a = std::make_shared<GtkView>(Rect { 0, 0, 10, 10 });
    auto b = std::make_shared<GtkView>(Rect { 0, 0, 10, 10 });
    root->addSubview(a);
    root->addSubview(b);
    // GTK draws the last child on top, so b, added after a, lies above it.
    EXPECT_EQ(gtk_widget_get_last_child(root->widget()), b->widget());
    root->bringSubviewToFront(a);
    EXPECT_EQ(gtk_widget_get_last_child(root->widget()), a->widget());
    root->sendSubviewToBack(a);
    EXPECT_EQ(gtk_widget_get_first_child(root->widget()), a->widget());

    a->setHidden(true);
    EXPECT_FALSE(gtk_widget_get_visible(a->widget()));
    b->setAlpha(0.25);
    // A tolerance of one 8-bit step, 1/255, allows for the rounding.
    EXPECT_NEAR(gtk_widget_get_opacity(b->widget()), 0.25, 1.0 / 255); // GTK keeps 8 bits

    // Moving a view to another superview takes its widget along.
    b->addSubview(a);
    // Adding a to b while a is still under the root moves a's widget under b's widget.
    EXPECT_EQ(gtk_widget_get_parent(a->widget()), b->widget());
    a->removeFromSuperview();
    EXPECT_EQ(gtk_widget_get_parent(a->widget()), nullptr);
}

TEST_F(ViewTest, ClosingTheWindowCallsTheHandlerOnce)
{
    int closed = 0;
    // The handler counts calls, so a second call would leave closed at 2 and fail the wait. After
    // closing, the host reports not open and holds no root view.
    window->setCloseHandler([&] { ++closed; });
    gtk_window_close(window->window());
    EXPECT_TRUE(waitFor([&] { return closed == 1; }, 5s));
    EXPECT_FALSE(window->isOpen());
    EXPECT_EQ(window->rootView(), nullptr);
}

// Depth-first search in child order for the first button whose label equals the text; a button
// with no label is skipped, and null comes back when nothing matches.
GtkWidget* findButton(GtkWidget* widget, const std::string& label)
{
    if (GTK_IS_BUTTON(widget)) {
        const char* text = gtk_button_get_label(GTK_BUTTON(widget));
        if (text && label == text)
            return widget;
    }
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        if (GtkWidget* found = findButton(child, label))
            return found;
    return nullptr;
}

// Depth-first search in child order for the first GtkEntry, or null when there is none.
GtkWidget* findEntry(GtkWidget* widget)
{
    if (GTK_IS_ENTRY(widget))
        return widget;
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        if (GtkWidget* found = findEntry(child))
            return found;
    return nullptr;
}

TEST_F(ViewTest, AnAlertAnswersOnceWithTheButtonAndTheFieldText)
{
    struct Case {
        const char* press; // nullptr: closed by the window manager
        size_t index;
    };
    // Pressing OK answers index 0 and Cancel answers 1. Closing the window without a button must
    // also answer 1.
    for (const Case& c : { Case { "OK", 0 }, Case { "Cancel", 1 }, Case { nullptr, 1 } }) {
        std::vector<platform::AlertAnswer> answers;
        GtkWindow* alert = platform::gtk::presentAlert({ "Title", "Your name?", { "OK", "Cancel" }, "anon" },
            [&](const platform::AlertAnswer& answer) { answers.push_back(answer); });
        EXPECT_EQ(gtk_window_get_transient_for(alert), window->window());
        EXPECT_TRUE(gtk_window_get_modal(alert));
        // The typed text must come back in the answer whichever way the alert is dismissed.
        gtk_editable_set_text(GTK_EDITABLE(findEntry(GTK_WIDGET(alert))), "typed");
        if (c.press)
            g_signal_emit_by_name(findButton(GTK_WIDGET(alert), c.press), "clicked");
        else
            gtk_window_close(alert);
        ASSERT_TRUE(waitFor([&] { return !answers.empty(); }, 5s));
        // The condition never holds, so the loop runs the full 50 ms. That gives any second answer
        // time to arrive before the count is checked.
        platform::MainLoop::runUntil([] { return false; }, 50ms);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].buttonIndex, c.index);
        EXPECT_EQ(answers[0].text, "typed");
    }
}

} // namespace
} // namespace gtktest
