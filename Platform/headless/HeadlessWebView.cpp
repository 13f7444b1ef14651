#include "Platform/headless/HeadlessWebView.h"

#include <algorithm>

#include "Platform/MainLoop.h"
#include "Platform/URLProtocolRegistry.h"

namespace platform::headless {

HeadlessWebView::HeadlessWebView(Rect frame, std::shared_ptr<WebViewConfiguration> configuration)
    : WebView(frame)
    , m_configuration(configuration ? std::move(configuration) : std::make_shared<WebViewConfiguration>())
{
}

HeadlessWebView::~HeadlessWebView()
{
    // A real web view stops its unanswered scheme requests when it goes, so
    // handlers can release what they hold for them.
    for (const auto& running : std::vector(m_tasks))
        if (auto task = running.task.lock())
            stopTask(task);
}

void HeadlessWebView::loadRequest(const URLRequest& request)
{
    // The whole request is kept; its URL also becomes the Load's url, as the header describes.
    m_loads.push_back({ Load::Kind::Request, request.url, request, {}, std::nullopt });
    startNavigation(request.url, true);
}

void HeadlessWebView::loadHTMLString(const std::string& html, const std::optional<URL>& baseURL)
{
    m_loads.push_back({ Load::Kind::HTMLString, baseURL, std::nullopt, html, std::nullopt });
    // Without a base URL the history and url() show about:blank, while the recorded Load keeps its
    // url empty.
    startNavigation(baseURL ? *baseURL : *URL::parse("about:blank"), true);
}

void HeadlessWebView::loadFileURL(const URL& url, const URL& readAccessURL)
{
    m_loads.push_back({ Load::Kind::FileURL, url, std::nullopt, {}, readAccessURL });
    startNavigation(url, true);
}

void HeadlessWebView::evaluateJavaScript(const std::string& script, EvaluationCompletion completion)
{
    m_scripts.push_back(script);
    // Answered in the order asked, on a later turn, as a page would.
    ScriptResult result = m_responder ? m_responder(script) : ScriptResult { Value(), std::nullopt };
    MainLoop::post([completion = std::move(completion), result = std::move(result)] {
        // A null completion is accepted; the result is then dropped.
        if (completion)
            completion(result.first, result.second);
    });
}

void HeadlessWebView::reload()
{
    // Counted even when there is no URL yet and nothing starts.
    ++m_reloads;
    // A reload revisits the current URL without touching the history list.
    if (m_url)
        startNavigation(*m_url, false);
}

void HeadlessWebView::goBack()
{
    if (!canGoBack())
        return;
    // Example: history [a, b, c] at index 2 goes to index 1 and loads b; canGoForward is then true
    // because 2 < 3.
    --m_historyIndex;
    startNavigation(m_history[m_historyIndex], false);
}

void HeadlessWebView::goForward()
{
    if (!canGoForward())
        return;
    ++m_historyIndex;
    startNavigation(m_history[m_historyIndex], false);
}

void HeadlessWebView::startNavigation(const URL& url, bool addToHistory)
{
    if (addToHistory) {
        // A new entry drops everything after the current index. Example: [a, b, c] at index 1,
        // then a load of d, gives [a, b, d] at index 2. The empty check avoids begin() + 1 on an
        // empty vector, where the index is still 0.
        if (!m_history.empty())
            m_history.erase(m_history.begin() + std::ptrdiff_t(m_historyIndex) + 1, m_history.end());
        m_history.push_back(url);
        m_historyIndex = m_history.size() - 1;
    }
    m_url = url;
    // Set for every start, including reloads and history moves, so each one needs its own finish
    // or failure.
    m_loading = true;
    if (auto delegate = navigationDelegate())
        delegate->didStartProvisionalNavigation(*this);
}

bool HeadlessWebView::postScriptMessage(const std::string& name, const Value& body)
{
    auto controller = m_configuration->userContentController;
    if (!controller)
        return false;
    auto found = controller->scriptMessageHandlers().find(name);
    // A name registered with a null handler counts as unregistered.
    if (found == controller->scriptMessageHandlers().end() || !found->second)
        return false;
    // Held for the call: the handler may remove itself while it runs.
    auto handler = found->second;
    handler->didReceiveScriptMessage(*controller, ScriptMessage { name, body });
    return true;
}

std::optional<NavigationActionPolicy> HeadlessWebView::navigate(const NavigationAction& action)
{
    auto delegate = navigationDelegate();
    // With no delegate the policy is Allow, but no navigation is started here.
    if (!delegate)
        return NavigationActionPolicy::Allow;

    struct Decision {
        std::optional<NavigationActionPolicy> policy;
    };
    // Shared between this call and the delegate's completion. If the delegate answers
    // synchronously, the policy is set before the return below; otherwise nullopt is returned and
    // a later answer still acts.
    auto decision = std::make_shared<Decision>();
    std::weak_ptr<View> weakSelf = weak_from_this();
    // A missing frame flag counts as a child frame, so Allow then starts nothing.
    bool mainFrame = action.targetFrameIsMainFrame.value_or(false);
    // Copied because the completion may run after the caller's action has gone.
    URL target = action.request.url;
    delegate->decidePolicyForNavigationAction(*this, action, [decision, weakSelf, mainFrame, target](NavigationActionPolicy policy) {
        // Only the first decision counts, and only while the view lives.
        if (decision->policy)
            return;
        decision->policy = policy;
        auto self = std::static_pointer_cast<HeadlessWebView>(weakSelf.lock());
        if (self && policy == NavigationActionPolicy::Allow && mainFrame)
            self->startNavigation(target, true);
    });
    return decision->policy;
}

void HeadlessWebView::finishLoad()
{
    m_loading = false;
    if (auto delegate = navigationDelegate())
        delegate->didFinishNavigation(*this);
}

void HeadlessWebView::failLoad(const Error& error, bool provisional)
{
    // Loading stops even when no delegate is set to hear of it.
    m_loading = false;
    auto delegate = navigationDelegate();
    if (!delegate)
        return;
    if (provisional)
        delegate->didFailProvisionalNavigation(*this, error);
    else
        delegate->didFailNavigation(*this, error);
}

void HeadlessWebView::terminateContentProcess()
{
    m_loading = false;
    // The page's title goes with the process, while the last URL is kept.
    m_title.reset();
    if (auto delegate = navigationDelegate())
        delegate->webContentProcessDidTerminate(*this);
}

std::shared_ptr<HeadlessSchemeTask> HeadlessWebView::fetch(const URLRequest& request)
{
    // Made before the handler lookup, so the caller gets a task to inspect even when the scheme is
    // unsupported.
    auto task = std::make_shared<HeadlessSchemeTask>(request);
    auto handler = urlSchemeHandlerFor(*m_configuration, request.url.scheme());
    if (!handler) {
        task->didFailWithError(Error { "HeadlessWebView", -1002, "unsupported URL " + request.url.absoluteString() });
        return task;
    }
    // Entries whose tasks are gone are pruned on each fetch, so the list does not keep growing;
    // the weak pointers keep neither tasks nor handlers alive.
    std::erase_if(m_tasks, [](const auto& running) { return running.task.expired(); });
    // Recorded before the handler starts, so a stopTask made from inside startURLSchemeTask finds
    // the entry.
    m_tasks.push_back({ task, handler });
    handler->startURLSchemeTask(*this, task);
    return task;
}

void HeadlessWebView::stopTask(const std::shared_ptr<HeadlessSchemeTask>& task)
{
    if (!task || task->isDone())
        return;
    // Marked first: whatever the handler sends from here on is a fault.
    task->markStopped();
    // The handler that took the task is told, even if another serves the
    // scheme by now.
    auto running = std::find_if(m_tasks.begin(), m_tasks.end(), [&](const auto& entry) { return entry.task.lock() == task; });
    // A task that did not come from this view's fetch is only marked stopped.
    if (running == m_tasks.end())
        return;
    // A handler that no longer exists is not told.
    if (auto handler = running->handler.lock())
        handler->stopURLSchemeTask(*this, task);
}

std::shared_ptr<UIDelegate> HeadlessWebView::dialogDelegate() const
{
    // Without a delegate the page gets the answers a web view gives alone.
    static const auto defaults = std::make_shared<UIDelegate>();
    auto delegate = uiDelegate();
    return delegate ? delegate : defaults;
}

std::shared_ptr<const HeadlessWebView::DialogResult> HeadlessWebView::runAlert(const std::string& message)
{
    auto result = std::make_shared<DialogResult>();
    // An alert returns no value, so only the number of completions is recorded.
    dialogDelegate()->runJavaScriptAlertPanel(*this, message, [result] { ++result->answers; });
    return result;
}

std::shared_ptr<const HeadlessWebView::DialogResult> HeadlessWebView::runConfirm(const std::string& message)
{
    auto result = std::make_shared<DialogResult>();
    dialogDelegate()->runJavaScriptConfirmPanel(*this, message, [result](bool confirmed) {
        // Post-increment: the first call sees 0 and stores its answer, later calls only raise the
        // count. Example: true then false gives answers 2 and confirmed true.
        if (result->answers++ == 0)
            result->confirmed = confirmed;
    });
    return result;
}

std::shared_ptr<const HeadlessWebView::DialogResult> HeadlessWebView::runPrompt(const std::string& prompt,
    const std::string& defaultText)
{
    auto result = std::make_shared<DialogResult>();
    // A nullopt text, the cancel case, is stored as given.
    dialogDelegate()->runJavaScriptTextInputPanel(*this, prompt, defaultText, [result](std::optional<std::string> text) {
        if (result->answers++ == 0)
            result->text = std::move(text);
    });
    return result;
}

std::shared_ptr<WebView> HeadlessWebView::openWindow(const NavigationAction& action, const WindowFeatures& features)
{
    auto delegate = uiDelegate();
    // Unlike dialogs, there are no defaults here: without a UI delegate no window opens.
    if (!delegate)
        return nullptr;
    // The new view gets its own WebViewConfiguration object, copied from this view's.
    return delegate->createWebView(*this, std::make_shared<WebViewConfiguration>(*m_configuration), action, features);
}

void HeadlessWebView::closeByPage()
{
    // Only the delegate is told; this view keeps its state.
    if (auto delegate = uiDelegate())
        delegate->webViewDidClose(*this);
}

} // namespace platform::headless
