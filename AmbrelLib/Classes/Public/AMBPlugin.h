#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "AMBActionTable.h"
#include "AMBInvokedUrlCommand.h"
#include "Platform/NotificationCenter.h"
#include "Platform/View.h"

class AMBCommandDelegate;
class AMBViewController;
class AMBWebViewEngineProtocol;

/// Base of every plugin and of the web view engines. The controller owns
/// plugins; a plugin's links back to the runtime are weak.
class AMBPlugin : public std::enable_shared_from_this<AMBPlugin> {
public:
    /// Subscribes to the application's and the runtime's notifications; the
    /// reset notification only from the engine's own web view.
    explicit AMBPlugin(std::weak_ptr<AMBWebViewEngineProtocol> engine);
    virtual ~AMBPlugin();
    AMBPlugin(const AMBPlugin&) = delete;
    AMBPlugin& operator=(const AMBPlugin&) = delete;

    /// The class name the plugin registry knows this class by.
    virtual std::string className() const = 0;

    /// The actions the page may call; none in the base class.
    virtual const AMBActionTable& actions() const;
    bool respondsToAction(std::string_view action) const { return actions().find(action) != nullptr; }
    /// Runs the named action; false when the class has no such action.
    bool invokeAction(std::string_view action, const AMBCommandRef& command);

    /// Called once right after registration, when the view controller and
    /// the command delegate are set.
    virtual void pluginInitialize() { }
    /// Clears the links to the controller and the command delegate.
    virtual void dispose();

    virtual void handleOpenURL(const platform::Notification&) { }
    virtual void handleOpenURLWithApplicationSourceAndAnnotation(const platform::Notification&) { }
    virtual void onAppTerminate() { }
    virtual void onMemoryWarning() { }
    /// A new main-frame navigation started in this plugin's web view.
    virtual void onReset() { }

    std::shared_ptr<AMBWebViewEngineProtocol> webViewEngine() const { return m_webViewEngine.lock(); }
    void setWebViewEngine(std::weak_ptr<AMBWebViewEngineProtocol> engine) { m_webViewEngine = std::move(engine); }
    std::shared_ptr<AMBViewController> viewController() const { return m_viewController.lock(); }
    void setViewController(std::weak_ptr<AMBViewController> controller) { m_viewController = std::move(controller); }
    std::shared_ptr<AMBCommandDelegate> commandDelegate() const { return m_commandDelegate.lock(); }
    void setCommandDelegate(std::weak_ptr<AMBCommandDelegate> delegate) { m_commandDelegate = std::move(delegate); }

    /// The engine's web view, or null without an engine.
    std::shared_ptr<platform::View> webView() const;

    bool hasPendingOperation() const { return m_hasPendingOperation; }
    void setHasPendingOperation(bool pending) { m_hasPendingOperation = pending; }

private:
    bool m_hasPendingOperation = false;
    std::weak_ptr<AMBWebViewEngineProtocol> m_webViewEngine;
    std::weak_ptr<AMBViewController> m_viewController;
    std::weak_ptr<AMBCommandDelegate> m_commandDelegate;
    platform::NotificationSubscriptions m_subscriptions;
};
