#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "AMBInvokedUrlCommand.h"

class AMBViewController;

/// Turns calls from the page into plugin actions on the main thread, in the
/// order the page made them, without blocking the main loop for long.
class AMBCommandQueue : public std::enable_shared_from_this<AMBCommandQueue> {
public:
    /// One run of executePending gives the main loop back after this long
    /// when more batches wait.
    static constexpr double kExecutionBudgetSeconds = 0.008;
    static constexpr double kSlowCallWarningMs = 10;
    /// Batch texts at least this long are parsed on the background queue.
    static constexpr size_t kBackgroundParseThreshold = 4096;

    explicit AMBCommandQueue(std::weak_ptr<AMBViewController> viewController);

    /// Runs the command's action; false when no plugin or action answers it.
    bool execute(const AMBCommandRef& command);
    /// Schedules a JSON array of command arrays. Main thread.
    void enqueueCommandBatch(const std::string& batchJSON);
    /// Runs queued commands. Main thread; never nests.
    void executePending();
    /// Asks the page for the calls it has queued and runs them.
    void fetchCommandsFromJs();
    void dispose();

    bool currentlyExecuting() const { return m_startExecutionTime > 0; }

private:
    // Empty while its batch is still being parsed; holds the parsed batch,
    // or is marked dead when the text did not parse, once parsing is done.
    struct BatchHolder {
        std::mutex lock;
        std::optional<std::deque<platform::Value>> batch;
        bool dead = false;
    };

    static void fillHolder(BatchHolder& holder, const std::string& batchJSON);

    std::weak_ptr<AMBViewController> m_viewController;
    std::deque<std::shared_ptr<BatchHolder>> m_queue;
    double m_startExecutionTime = 0;
};

/// The JSON text of a command for a log line: compact, cut to 1024
/// characters followed by "[...]" when longer.
std::string AMBCommandLogText(const platform::Value& commandArray);
