/*
 * Builds modal alert windows and reports the chosen button once. Each window carries its
 * AlertState as object data, deleted when the window is finalized, and that deletion also takes
 * the state out of the open-alerts list. Button clicks, a close request and answerLatestAlert all
 * lead to answer(), whose answered flag lets only the first of them count.
 */
#include "Platform/gtk/GtkAlert.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Log.h"
#include "Platform/gtk/CallbackGuard.h"

namespace platform::gtk {

namespace {

// Declared ahead so openAlerts() can hold pointers to it while AlertState's destructor calls
// openAlerts().
struct AlertState;

// Open alerts, oldest first (main thread only).
std::vector<AlertState*>& openAlerts()
{
    static std::vector<AlertState*> alerts;
    return alerts;
}

// Owned by its window through stateKey. buttonCount bounds the indices answerLatestAlert accepts,
// and cancelIndex is the one a close request answers with.
struct AlertState {
    GtkWindow* window = nullptr;
    GtkEntry* entry = nullptr;
    AlertCompletion completion;
    size_t cancelIndex = 0;
    size_t buttonCount = 0;
    bool answered = false;

    // Removing itself here keeps openAlerts() free of freed states, however the window goes away.
    ~AlertState() { std::erase(openAlerts(), this); }
};

const char* const stateKey = "ambrel-alert";

// Prefers the active visible top-level, else the first visible one in list order. Windows carrying
// stateKey are alerts and are skipped, so a new alert is made transient for an application window
// rather than another alert. Null when none is visible.
GtkWindow* parentWindow()
{
    GListModel* toplevels = gtk_window_get_toplevels();
    GtkWindow* visible = nullptr;
    for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
        auto* window = GTK_WINDOW(g_list_model_get_item(toplevels, i));
        // The list model keeps its own reference, so the one get_item added can be dropped at once
        // and the window still used.
        g_object_unref(window);
        if (!gtk_widget_get_visible(GTK_WIDGET(window)) || g_object_get_data(G_OBJECT(window), stateKey))
            continue;
        if (gtk_window_is_active(window))
            return window;
        if (!visible)
            visible = window;
    }
    return visible;
}

void answer(AlertState& state, size_t index)
{
    // Only the first answer counts: a click after a scripted answer, or a close request during the
    // completion, is ignored.
    if (state.answered)
        return;
    state.answered = true;
    AlertAnswer reply { index, std::nullopt };
    if (state.entry)
        reply.text = gtk_editable_get_text(GTK_EDITABLE(state.entry));
    // Moved out so the completion and what it captures do not live in the state that the window's
    // destruction deletes.
    auto completion = std::move(state.completion);
    GtkWindow* window = state.window;
    // The state lives on the window; keep it until the completion is done.
    g_object_ref(window);
    if (completion)
        guardCallback("alert completion", [&] { completion(reply); });
    gtk_window_destroy(window);
    g_object_unref(window);
}

void onButtonClicked(GtkButton* button, gpointer data)
{
    // Index 0 is stored as a null pointer and reads back as 0.
    auto index = size_t(GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(button), "ambrel-alert-index")));
    answer(*static_cast<AlertState*>(data), index);
}

gboolean onCloseRequest(GtkWindow*, gpointer data)
{
    auto& state = *static_cast<AlertState*>(data);
    answer(state, state.cancelIndex);
    // TRUE stops GTK's own close; answer() destroys the window itself after the completion.
    return TRUE;
}

} // namespace

GtkWindow* presentAlert(const AlertRequest& request, AlertCompletion completion)
{
    // With buttons {"Yes", "No"}, cancelIndex is 1 and buttonCount 2. With none given, the lone
    // "OK" is index 0 for both a click and a close.
    std::vector<std::string> buttons = request.buttons.empty() ? std::vector<std::string> { "OK" } : request.buttons;
    auto* window = GTK_WINDOW(gtk_window_new());
    auto* state = new AlertState { window, nullptr, std::move(completion), buttons.size() - 1, buttons.size(), false };
    openAlerts().push_back(state);
    // From here the window owns the state, which is deleted when the window is finalized.
    g_object_set_data_full(G_OBJECT(window), stateKey, state, [](gpointer data) { delete static_cast<AlertState*>(data); });

    gtk_window_set_title(window, request.title.c_str());
    gtk_window_set_modal(window, TRUE);
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_destroy_with_parent(window, TRUE);
    if (GtkWindow* parent = parentWindow())
        gtk_window_set_transient_for(window, parent);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_widget_set_margin_top(box, 18);
    gtk_widget_set_margin_bottom(box, 18);
    gtk_widget_set_margin_start(box, 18);
    gtk_widget_set_margin_end(box, 18);
    if (!request.title.empty()) {
        GtkWidget* title = gtk_label_new(request.title.c_str());
        gtk_widget_add_css_class(title, "title-4");
        gtk_box_append(GTK_BOX(box), title);
    }
    GtkWidget* message = gtk_label_new(request.message.c_str());
    gtk_label_set_wrap(GTK_LABEL(message), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(message), 50);
    gtk_box_append(GTK_BOX(box), message);
    if (request.textFieldDefault) {
        GtkWidget* entry = gtk_entry_new();
        gtk_editable_set_text(GTK_EDITABLE(entry), request.textFieldDefault->c_str());
        gtk_box_append(GTK_BOX(box), entry);
        state->entry = GTK_ENTRY(entry);
    }
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_widget_set_halign(row, GTK_ALIGN_END);
    for (size_t i = 0; i < buttons.size(); ++i) {
        GtkWidget* button = gtk_button_new_with_label(buttons[i].c_str());
        g_object_set_data(G_OBJECT(button), "ambrel-alert-index", GUINT_TO_POINTER(guint(i)));
        g_signal_connect(button, "clicked", G_CALLBACK(onButtonClicked), state);
        gtk_box_append(GTK_BOX(row), button);
    }
    gtk_box_append(GTK_BOX(box), row);
    gtk_window_set_child(window, box);
    g_signal_connect(window, "close-request", G_CALLBACK(onCloseRequest), state);
    gtk_window_present(window);
    // Tests and scripted runs wait for this line before answering.
    log("Showing alert \"" + request.title + "\"");
    return window;
}

bool answerLatestAlert(size_t buttonIndex, const std::optional<std::string>& text)
{
    auto& alerts = openAlerts();
    // Searches from the newest, skipping alerts already answered whose windows are not yet gone.
    auto found = std::find_if(alerts.rbegin(), alerts.rend(), [](AlertState* state) { return !state->answered; });
    if (found == alerts.rend() || buttonIndex >= (*found)->buttonCount)
        return false;
    AlertState& state = **found;
    // Set in the entry before answering, since answer() reads the reply's text from the entry.
    if (text && state.entry)
        gtk_editable_set_text(GTK_EDITABLE(state.entry), text->c_str());
    answer(state, buttonIndex);
    return true;
}

} // namespace platform::gtk
