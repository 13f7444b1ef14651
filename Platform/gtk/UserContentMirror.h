#pragma once

#include <memory>
#include <map>
#include <string>

#include <webkit/webkit.h>

#include "Platform/WebView.h"
#include "Platform/gtk/GObjectPtr.h"

namespace platform::gtk {

/// Keeps one WebKitUserContentManager in step with a UserContentController
/// (user scripts, and a script message handler for each name) and delivers
/// the page's messages to the controller's handlers. The web views of one
/// controller share its mirror.
class UserContentMirror final : public UserContentController::Observer {
public:
    /// The controller's mirror, made on first use.
    static std::shared_ptr<UserContentMirror> forController(const std::shared_ptr<UserContentController>& controller);

    explicit UserContentMirror(const std::shared_ptr<UserContentController>& controller);
    ~UserContentMirror() override;
    UserContentMirror(const UserContentMirror&) = delete;
    UserContentMirror& operator=(const UserContentMirror&) = delete;

    WebKitUserContentManager* manager() const { return m_manager.get(); }
    void userContentDidChange(UserContentController& controller) override;

private:
    static void onScriptMessage(WebKitUserContentManager*, JSCValue* value, gpointer self);
    void deliver(const std::string& name, JSCValue* value);

    std::weak_ptr<UserContentController> m_controller;
    GObjectPtr<WebKitUserContentManager> m_manager;
    /// Registered handler names and their signal connections.
    std::map<std::string, gulong> m_registered;
};

} // namespace platform::gtk
