#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/URLSchemeHandler.h"

namespace platform::headless {

/// A scheme request made by a HeadlessWebView: records what the handler
/// answers, and every breach of the answering order (a second response, data
/// before the response, anything after the end or after the web view stopped
/// the task), which a real web view would refuse.
class HeadlessSchemeTask : public URLSchemeTask {
public:
    explicit HeadlessSchemeTask(URLRequest request);

    const URLRequest& request() const override { return m_request; }
    void didReceiveResponse(const URLResponse& response) override;
    void didReceiveData(const std::uint8_t* data, size_t size) override;
    void didFinish() override;
    void didFailWithError(const Error& error) override;
    /// At once, unless reads are held.
    void notifyWhenBufferedBelow(size_t bytes, std::function<void()> callback) override;

    const std::optional<URLResponse>& response() const { return m_response; }
    /// Every byte received, in order.
    const std::string& body() const { return m_body; }
    /// The size of each data call, in order.
    const std::vector<size_t>& chunkSizes() const { return m_chunkSizes; }
    bool isFinished() const { return m_finished; }
    const std::optional<Error>& error() const { return m_error; }
    bool isStopped() const { return m_stopped; }
    /// Finished, failed or stopped: nothing more may arrive.
    bool isDone() const { return m_finished || m_error || m_stopped; }
    const std::vector<std::string>& protocolErrors() const { return m_protocolErrors; }

    /// Runs the main loop until the task is done; false on timeout.
    bool waitUntilDone(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    /// Called after each data call with the bytes received so far.
    void setDataObserver(std::function<void(size_t received)> observer) { m_dataObserver = std::move(observer); }

    /// While reads are held, notifyWhenBufferedBelow keeps its callback, as
    /// a web view that has not read the data yet would; letting them go, or
    /// releasing the one notification, calls it.
    void setReadsHeld(bool held);
    bool hasHeldNotification() const { return bool(m_heldNotification); }
    void releaseHeldNotification();

    /// Set by the web view when it stops the task.
    void markStopped() { m_stopped = true; }

private:
    bool acceptsMore(const char* call);

    URLRequest m_request;
    std::optional<URLResponse> m_response;
    std::string m_body;
    std::vector<size_t> m_chunkSizes;
    bool m_finished = false;
    bool m_stopped = false;
    std::optional<Error> m_error;
    std::vector<std::string> m_protocolErrors;
    std::function<void(size_t)> m_dataObserver;
    bool m_readsHeld = false;
    std::function<void()> m_heldNotification;
};

} // namespace platform::headless
