/*
 * Keeps one WebKitUserContentManager per live UserContentController and turns the page's script
 * messages into calls on the controller's handlers. A file-wide map from controller address to a
 * weak mirror lets web views of one controller share a mirror without the map keeping it alive.
 * forController builds a mirror on first use, registers it as the controller's observer and syncs
 * it at once. userContentDidChange re-adds every script and diffs the message handlers against
 * m_registered. Each registered name gets its own detailed signal connection, whose callback
 * recovers the name and hands the message to deliver.
 */
#include "Platform/gtk/UserContentMirror.h"

#include <map>

#include "Platform/Log.h"
#include "Platform/gtk/CallbackGuard.h"
#include "Platform/gtk/JSValueConversion.h"

namespace platform::gtk {

namespace {

// Keys are raw addresses, so an entry can outlive its controller; the weak values let mirrors die
// with their last holder.
std::map<const UserContentController*, std::weak_ptr<UserContentMirror>>& mirrors()
{
    static std::map<const UserContentController*, std::weak_ptr<UserContentMirror>> map;
    return map;
}

} // namespace

std::shared_ptr<UserContentMirror> UserContentMirror::forController(const std::shared_ptr<UserContentController>& controller)
{
    auto& map = mirrors();
    // Pruning expired entries on each call keeps the map no larger than the set of live mirrors.
    std::erase_if(map, [](const auto& entry) { return entry.second.expired(); });
    // operator[] inserts an empty weak_ptr for an unseen controller, so lock() gives null and a
    // new mirror is built below.
    auto existing = map[controller.get()].lock();
    // The address may be a new controller's where an old one lived.
    if (existing && existing->m_controller.lock() == controller)
        return existing;
    auto mirror = std::make_shared<UserContentMirror>(controller);
    map[controller.get()] = mirror;
    controller->addObserver(mirror);
    // The new manager starts empty; this sync gives it the controller's current scripts and
    // handlers without waiting for a change.
    mirror->userContentDidChange(*controller);
    return mirror;
}

UserContentMirror::UserContentMirror(const std::shared_ptr<UserContentController>& controller)
    : m_controller(controller)
    , m_manager(GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new()))
{
}

UserContentMirror::~UserContentMirror()
{
    // Drops every connection whose data is this mirror, so a manager still referenced elsewhere
    // cannot call back into a destroyed object.
    g_signal_handlers_disconnect_by_data(m_manager.get(), this);
}

void UserContentMirror::userContentDidChange(UserContentController& controller)
{
    // Scripts are few and change rarely: put them all in again.
    webkit_user_content_manager_remove_all_scripts(m_manager.get());
    for (const auto& script : controller.userScripts()) {
        WebKitUserScript* userScript = webkit_user_script_new(script.source.c_str(),
            script.forMainFrameOnly ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
            script.injectionTime == UserScript::InjectionTime::AtDocumentStart ? WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START
                                                                               : WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END,
            nullptr, nullptr);
        webkit_user_content_manager_add_script(m_manager.get(), userScript);
        webkit_user_script_unref(userScript);
    }

    const auto& handlers = controller.scriptMessageHandlers();
    // First pass: names no longer among the controller's handlers are unregistered and
    // disconnected; erase returns the next iterator.
    for (auto it = m_registered.begin(); it != m_registered.end();) {
        if (handlers.count(it->first)) {
            ++it;
            continue;
        }
        webkit_user_content_manager_unregister_script_message_handler(m_manager.get(), it->first.c_str(), nullptr);
        g_signal_handler_disconnect(m_manager.get(), it->second);
        it = m_registered.erase(it);
    }
    // Second pass adds only new names, so kept names keep their connection ids. Example:
    // registered {a,b}, handlers {b,c}: a goes, b stays, c is added.
    for (const auto& entry : handlers) {
        const std::string& name = entry.first;
        if (m_registered.count(name))
            continue;
        std::string detailed = "script-message-received::" + name;
        gulong id = g_signal_connect(m_manager.get(), detailed.c_str(), G_CALLBACK(onScriptMessage), this);
        // On failure the connection is undone and the name left out of m_registered, so the next
        // change tries it again.
        if (!webkit_user_content_manager_register_script_message_handler(m_manager.get(), name.c_str(), nullptr)) {
            log("Cannot register the script message handler \"" + name + "\"");
            g_signal_handler_disconnect(m_manager.get(), id);
            continue;
        }
        m_registered[name] = id;
    }
}

void UserContentMirror::onScriptMessage(WebKitUserContentManager*, JSCValue* value, gpointer self)
{
    // The signal's detail is the handler's name; it is not passed to us, so
    // find it from the invocation.
    GSignalInvocationHint* hint = g_signal_get_invocation_hint(static_cast<UserContentMirror*>(self)->m_manager.get());
    // With no hint or detail the name is empty and is looked up like any other.
    std::string name = hint && hint->detail ? g_quark_to_string(hint->detail) : "";
    guardCallback("script message", [&] { static_cast<UserContentMirror*>(self)->deliver(name, value); });
}

void UserContentMirror::deliver(const std::string& name, JSCValue* value)
{
    // The manager can outlive the controller; messages then arrive with nowhere to go and are
    // dropped.
    auto controller = m_controller.lock();
    if (!controller)
        return;
    auto it = controller->scriptMessageHandlers().find(name);
    if (it == controller->scriptMessageHandlers().end())
        return;
    // The handler may remove itself while it runs.
    auto handler = it->second;
    // An empty result means the JS value could not be converted.
    auto body = valueFromJSCValue(value);
    if (!body) {
        log("Script message \"" + name + "\" has a body that is not JSON; it is delivered as null");
        body = Value();
    }
    handler->didReceiveScriptMessage(*controller, ScriptMessage { name, std::move(*body) });
}

} // namespace platform::gtk
