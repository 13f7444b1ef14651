#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/WebView.h"
#include "Platform/headless/HeadlessSchemeTask.h"

namespace platform::headless {

/// A web view without a page, for fast unit tests. It records what the host
/// asks of it (loads, scripts, reloads) and lets the test play the page and
/// the engine: bridge messages, navigations, load results, a dying content
/// process, scheme requests, script dialogs and new windows. Everything
/// happens synchronously inside the call that causes it, except script
/// completions, which run on a later turn of the main loop as in a real web
/// view. Main thread only.
///
/// Navigation: a host load (loadRequest, loadHTMLString, loadFileURL) is
/// recorded and starts at once; navigate() is the page's own navigation and
/// asks the navigation delegate first. Either way the delegate is told that
/// the navigation started, and a load ends only when the test calls
/// finishLoad() or failLoad(), so the state in between can be inspected.
/// Real engines also ask the delegate about host loads; this one does not,
/// so that loads stay independent of the host's navigation policy.
class HeadlessWebView : public WebView {
public:
    /// The value a script evaluates to, or an error text.
    using ScriptResult = std::pair<Value, std::optional<std::string>>;
    using ScriptResponder = std::function<ScriptResult(const std::string& script)>;

    /// One load the host asked for.
    struct Load {
        enum class Kind { Request, HTMLString, FileURL };
        Kind kind = Kind::Request;
        /// The request (Request), the base URL (HTMLString, nothing when none
        /// was given) or the file URL (FileURL).
        std::optional<URL> url;
        std::optional<URLRequest> request;
        std::string html;
        std::optional<URL> readAccessURL;
    };

    /// What a script dialog gave the page. `answers` counts completion calls:
    /// anything but 1 after the dialog closed is a fault of the UI delegate.
    struct DialogResult {
        size_t answers = 0;
        /// confirm: the button pressed.
        std::optional<bool> confirmed;
        /// prompt: the text, nothing when cancelled.
        std::optional<std::string> text;
    };

    HeadlessWebView(Rect frame, std::shared_ptr<WebViewConfiguration> configuration);
    ~HeadlessWebView() override;

    std::shared_ptr<WebViewConfiguration> configuration() const override { return m_configuration; }
    void loadRequest(const URLRequest& request) override;
    void loadHTMLString(const std::string& html, const std::optional<URL>& baseURL) override;
    void loadFileURL(const URL& url, const URL& readAccessURL) override;
    void evaluateJavaScript(const std::string& script, EvaluationCompletion completion) override;
    void reload() override;
    void stopLoading() override { m_loading = false; }
    bool canGoBack() const override { return m_historyIndex > 0; }
    bool canGoForward() const override { return m_historyIndex + 1 < m_history.size(); }
    void goBack() override;
    void goForward() override;
    std::optional<URL> url() const override { return m_url; }
    std::optional<std::string> title() const override { return m_title; }
    bool isLoading() const override { return m_loading; }

    // What the host did.
    const std::vector<Load>& loads() const { return m_loads; }
    const std::vector<std::string>& evaluatedScripts() const { return m_scripts; }
    /// Without a responder every script evaluates to null.
    void setScriptResponder(ScriptResponder responder) { m_responder = std::move(responder); }
    size_t reloadCount() const { return m_reloads; }

    // The page.
    void setTitle(std::optional<std::string> title) { m_title = std::move(title); }
    /// Delivers a message to the handler registered under `name` in the
    /// configuration's user content controller; false when there is none.
    bool postScriptMessage(const std::string& name, const Value& body);
    /// Asks the navigation delegate; once allowed, a main-frame navigation
    /// starts (a child frame's changes nothing here). Answers the decision,
    /// or nothing while the delegate has not decided yet; a later decision
    /// still takes effect.
    std::optional<NavigationActionPolicy> navigate(const NavigationAction& action);
    /// The current load finished: not loading, delegate told.
    void finishLoad();
    void failLoad(const Error& error, bool provisional);
    void terminateContentProcess();

    /// Hands the request to the scheme handler of its scheme (the
    /// configuration's, else the process-wide one of URLProtocolRegistry;
    /// ASCII case-insensitive) and answers the task, which records the
    /// answer as it arrives. Without a handler the task fails at once.
    std::shared_ptr<HeadlessSchemeTask> fetch(const URLRequest& request);
    std::shared_ptr<HeadlessSchemeTask> fetch(const URL& url) { return fetch(URLRequest(url)); }
    /// The page gave up on the request: the handler is told, unless the task
    /// has already ended. Tasks still running when the view goes are stopped
    /// the same way.
    void stopTask(const std::shared_ptr<HeadlessSchemeTask>& task);

    /// The page's alert(), confirm() and prompt(), through the UI delegate
    /// (or the defaults of UIDelegate when there is none). The result fills
    /// in when the delegate completes, now or later.
    std::shared_ptr<const DialogResult> runAlert(const std::string& message);
    std::shared_ptr<const DialogResult> runConfirm(const std::string& message);
    std::shared_ptr<const DialogResult> runPrompt(const std::string& prompt, const std::string& defaultText);
    /// The page opens a window: the UI delegate may create a web view for it,
    /// from a copy of this view's configuration.
    std::shared_ptr<WebView> openWindow(const NavigationAction& action, const WindowFeatures& features = {});
    /// The page called window.close().
    void closeByPage();

private:
    void startNavigation(const URL& url, bool addToHistory);
    std::shared_ptr<UIDelegate> dialogDelegate() const;

    std::shared_ptr<WebViewConfiguration> m_configuration;
    std::vector<Load> m_loads;
    std::vector<std::string> m_scripts;
    ScriptResponder m_responder;
    size_t m_reloads = 0;
    std::optional<URL> m_url;
    std::optional<std::string> m_title;
    bool m_loading = false;
    std::vector<URL> m_history;
    size_t m_historyIndex = 0;
    struct RunningTask {
        std::weak_ptr<HeadlessSchemeTask> task;
        std::weak_ptr<URLSchemeHandler> handler;
    };
    std::vector<RunningTask> m_tasks;
};

} // namespace platform::headless
