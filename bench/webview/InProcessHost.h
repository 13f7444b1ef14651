/*
 * Runs the benchmark page inside this process and measures one run of it. The constructor points
 * the bundle at the given path, subscribes to the page-load notification and shows the
 * controller's root view in a window. waitLoaded must then return true before run is called,
 * because run uses the Echo plugin that waitLoaded fetches without checking it again. Each run
 * clears what the plugin recorded, samples memory and CPU, starts the named mode in the page and
 * spins the main loop until the plugin holds a report.
 */
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

#include "AMBNotifications.h"
#include "AMBViewController.h"
#include "AMBWebViewEngineProtocol.h"
#include "Platform/Bundle.h"
#include "Platform/MainLoop.h"
#include "Platform/NotificationCenter.h"
#include "Platform/gtk/GtkWindowHost.h"
#include "webview/BenchEchoPlugin.h"
#include "webview/BenchFigures.h"

namespace webviewbench {

/// Our host in this process, as the program runs it: a controller on the
/// bundle, its root view in a window, the page served by the app scheme.
/// The GTK backend must be installed and the plugin class registered.
class InProcessHost {
public:
    explicit InProcessHost(const std::string& bundlePath)
    {
        platform::Bundle::setMainBundlePath(bundlePath);
        // m_loaded is set only here, and waitLoaded spins the main loop until it turns true. The
        // callback captures this, which is why the destructor removes the subscription first.
        m_subscriptions.add(AMBPageDidLoadNotification, nullptr, [this](const platform::Notification&) { m_loaded = true; });
        m_controller = AMBViewController::create();
        m_window = std::make_unique<platform::gtk::GtkWindowHost>(platform::Size { 800, 600 }, "ambrel benchmark");
        m_window->setRootView(m_controller->view());
        m_window->show();
    }

    ~InProcessHost()
    {
        m_subscriptions.removeAll();
        m_window.reset();
        m_controller.reset();
        // The predicate never holds, so this just runs the main loop for 100 ms and lets queued
        // teardown work finish.
        platform::MainLoop::runUntil([] { return false; }, std::chrono::milliseconds(100));
    }

    InProcessHost(const InProcessHost&) = delete;
    InProcessHost& operator=(const InProcessHost&) = delete;

    bool waitLoaded(std::chrono::milliseconds timeout)
    {
        // False means either the page did not load in time or no Echo command of type
        // BenchEchoPlugin exists.
        if (!platform::MainLoop::runUntil([&] { return m_loaded; }, timeout))
            return false;
        m_plugin = std::dynamic_pointer_cast<BenchEchoPlugin>(m_controller->getCommandInstance("Echo"));
        return bool(m_plugin);
    }

    std::optional<RunReport> run(const std::string& mode, std::chrono::milliseconds timeout)
    {
        // Both are cleared before starting, so the wait below can only be satisfied by this run's
        // report.
        m_plugin->arrivalsUs.clear();
        m_plugin->lastReport.reset();
        RunReport report;
        // The returned value is kept as the starting RSS. VmHWM, read after the run, is taken as
        // the peak.
        report.rssBeforeKiB = resetPeakMemoryKiB();
        double cpuBefore = processCpuMs();
        // Descendant CPU is sampled here and again after the run, and only the difference is
        // reported.
        double childrenBefore = descendantsCpuMs(::getpid());
        m_controller->webViewEngine()->evaluateJavaScript("runBench('" + mode + "')", {});
        // On timeout no partial figures are returned.
        if (!platform::MainLoop::runUntil([&] { return m_plugin->lastReport.has_value(); }, timeout))
            return std::nullopt;
        report.rssPeakKiB = processStatusKiB("VmHWM");
        report.cpuMs = processCpuMs() - cpuBefore;
        report.childCpuMs = descendantsCpuMs(::getpid()) - childrenBefore;
        report.page = *m_plugin->lastReport;
        report.arrivalsUs = m_plugin->arrivalsUs;
        return report;
    }

private:
    platform::NotificationSubscriptions m_subscriptions;
    std::shared_ptr<AMBViewController> m_controller;
    std::unique_ptr<platform::gtk::GtkWindowHost> m_window;
    std::shared_ptr<BenchEchoPlugin> m_plugin;
    bool m_loaded = false;
};

} // namespace webviewbench
