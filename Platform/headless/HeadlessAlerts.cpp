/*
 * Queues alerts in a process-wide deque, each request with its completion, until a test answers
 * them. present appends, pending copies the requests, answer pops the oldest and runs its
 * completion, and clear drops all of them without calling any completion.
 */
#include "Platform/headless/HeadlessAlerts.h"

#include <deque>

namespace platform::headless {

namespace {

struct PendingAlert {
    AlertRequest request;
    AlertCompletion completion;
};

std::deque<PendingAlert>& queue()
{
    // A function-local static, built on first use and shared by every HeadlessAlerts call.
    static std::deque<PendingAlert> alerts;
    return alerts;
}

} // namespace

void HeadlessAlerts::present(const AlertRequest& request, AlertCompletion completion)
{
    queue().push_back({ request, std::move(completion) });
}

std::vector<AlertRequest> HeadlessAlerts::pending()
{
    std::vector<AlertRequest> requests;
    for (const auto& alert : queue())
        requests.push_back(alert.request);
    return requests;
}

bool HeadlessAlerts::answer(size_t buttonIndex, std::optional<std::string> text)
{
    if (queue().empty())
        return false;
    // Taken off the queue first: the completion may present the next alert.
    PendingAlert alert = std::move(queue().front());
    queue().pop_front();
    // An empty completion is allowed; the alert is then just dequeued.
    if (alert.completion)
        alert.completion(AlertAnswer { buttonIndex, std::move(text) });
    return true;
}

void HeadlessAlerts::clear()
{
    queue().clear();
}

} // namespace platform::headless
