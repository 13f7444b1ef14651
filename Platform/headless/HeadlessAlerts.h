#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/Alert.h"

namespace platform::headless {

/// The headless backend's alert presenter: alerts wait in a queue, oldest
/// first, until the test answers them. Main thread only.
class HeadlessAlerts {
public:
    /// Queues the alert; the completion runs when the test answers it.
    static void present(const AlertRequest& request, AlertCompletion completion);

    /// The alerts not answered yet, oldest first.
    static std::vector<AlertRequest> pending();
    /// Presses a button of the oldest pending alert, with the text of its
    /// text field; false when none is pending. An index outside the alert's
    /// buttons is passed on as given, as a broken presenter might.
    static bool answer(size_t buttonIndex, std::optional<std::string> text = std::nullopt);
    /// Forgets every pending alert without answering it.
    static void clear();
};

} // namespace platform::headless
