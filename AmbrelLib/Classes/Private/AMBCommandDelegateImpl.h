#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "AMBCommandDelegate.h"
#include "Platform/Regex.h"

class AMBCommandQueue;
class AMBViewController;

/// The command delegate every plugin of a controller holds.
class AMBCommandDelegateImpl : public AMBCommandDelegate, public std::enable_shared_from_this<AMBCommandDelegateImpl> {
public:
    static constexpr size_t kMaxCallbackIdLength = 100;

    /// Takes the controller's command queue, so the queue must exist first.
    explicit AMBCommandDelegateImpl(std::weak_ptr<AMBViewController> viewController);

    std::optional<std::string> pathForResource(const std::string& path) const override;
    std::shared_ptr<AMBPlugin> getCommandInstance(const std::string& pluginName) override;
    void sendPluginResult(const std::shared_ptr<const AMBPluginResult>& result,
        const std::optional<std::string>& callbackId) override;
    void evalJs(const std::string& js) override;
    void evalJs(const std::string& js, bool scheduledOnRunLoop) override;
    void runInBackground(Task task) override;
    std::shared_ptr<AMBSettings> settings() const override;
    URLTransformer urlTransformer() const override;
    void setUrlTransformer(URLTransformer transformer) override;

    /// Runs the queue while holding every result back to a later turn of the
    /// main loop.
    void flushCommandQueueWithDelayedJs();

private:
    bool isValidCallbackId(const std::optional<std::string>& callbackId) const;
    /// Evaluates at once only inside a queue run on the main thread; else on
    /// a later turn of the main loop.
    void evalJsHelper(std::string js);
    void evalJsHelper2(const std::string& js);

    std::weak_ptr<AMBViewController> m_viewController;
    std::optional<platform::Regex> m_callbackIdPattern;
    std::weak_ptr<AMBCommandQueue> m_commandQueue;
    std::atomic<bool> m_delayResponses { false };
    mutable std::mutex m_urlTransformerMutex;
    URLTransformer m_urlTransformer;
};
