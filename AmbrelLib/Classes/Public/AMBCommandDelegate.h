#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/URL.h"

class AMBPlugin;
class AMBPluginResult;
class AMBSettings;

/// What a plugin may ask of the runtime: send results, evaluate script in the
/// page, run work in the background, find web folder files and other plugins,
/// read the preferences.
class AMBCommandDelegate {
public:
    using Task = std::function<void()>;
    using URLTransformer = std::function<platform::URL(const platform::URL&)>;

    virtual ~AMBCommandDelegate() = default;

    /// Absolute path of a file under the web folder, or nothing.
    virtual std::optional<std::string> pathForResource(const std::string& path) const = 0;
    /// The plugin serving a service name (any letter case), created on first use.
    virtual std::shared_ptr<AMBPlugin> getCommandInstance(const std::string& pluginName) = 0;
    /// Delivers a result to the page. Any thread.
    virtual void sendPluginResult(const std::shared_ptr<const AMBPluginResult>& result,
        const std::optional<std::string>& callbackId) = 0;
    /// Evaluates script in the page, collecting calls the page queued meanwhile.
    virtual void evalJs(const std::string& js) = 0;
    virtual void evalJs(const std::string& js, bool scheduledOnRunLoop) = 0;
    /// Runs the task on the global background queue.
    virtual void runInBackground(Task task) = 0;
    /// The preference dictionary shared by the controller and every plugin.
    virtual std::shared_ptr<AMBSettings> settings() const = 0;
    /// A hook through which plugins rewrite the URLs they report (native
    /// URLs of files); empty unless someone sets one. Any thread.
    virtual URLTransformer urlTransformer() const { return {}; }
    virtual void setUrlTransformer(URLTransformer) { }
};
