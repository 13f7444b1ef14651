#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Value.h"
#include "Platform/gtk/GtkView.h"
#include "Platform/gtk/GtkWindowHost.h"
#include "support/TemporaryFolder.h"

class AMBViewController;
class AMBWebViewEngine;

namespace gtktest {

class MessageRecorder;

/// A real app bundle in a temporary folder, run by a view controller with
/// the built-in engine in a window of its own, as the app runs one. Its web
/// processes may read the bundle, and its pages report to the "test"
/// message handler.
class HostedBundle {
public:
    HostedBundle();
    ~HostedBundle();
    HostedBundle(const HostedBundle&) = delete;
    HostedBundle& operator=(const HostedBundle&) = delete;

    /// Writes config.xml with the given body inside <widget>.
    void writeConfig(const std::string& body);
    std::string write(const std::string& relativePath, const std::string& contents) { return folder.write(relativePath, contents); }
    /// Copies a file of the source tree (path relative to its top) into the bundle.
    void copyFromSource(const std::string& sourcePath, const std::string& relativePath);

    /// Makes the main bundle this one and starts the controller on it.
    void start();
    std::shared_ptr<AMBWebViewEngine> engine() const;

    /// Waits for the page's next message; null after the timeout.
    platform::Value nextMessage(std::chrono::milliseconds timeout);

    TemporaryFolder folder;
    std::shared_ptr<AMBViewController> controller;

private:
    std::unique_ptr<platform::gtk::GtkWindowHost> m_window;
    std::shared_ptr<MessageRecorder> m_messages;
    size_t m_readMessages = 0;
};

} // namespace gtktest
