/*
 * Records what a scheme handler answers to one request. Each answering call first passes
 * acceptsMore, which notes calls off the main thread or after the task is done; then the call
 * notes its own order breaches and stores its data. Flow control is faked: notifications fire at
 * once unless a test holds reads.
 */
#include "Platform/headless/HeadlessSchemeTask.h"

#include <utility>

#include "Platform/MainLoop.h"

namespace platform::headless {

HeadlessSchemeTask::HeadlessSchemeTask(URLRequest request)
    : m_request(std::move(request))
{
}

// Calls off the main thread are noted but still accepted. Stop is checked before finish and
// failure, so a task that is both reports only the stop.
bool HeadlessSchemeTask::acceptsMore(const char* call)
{
    if (!MainLoop::isMainThread())
        m_protocolErrors.push_back(std::string(call) + " off the main thread");
    if (m_stopped)
        m_protocolErrors.push_back(std::string(call) + " after the task was stopped");
    else if (m_finished || m_error)
        m_protocolErrors.push_back(std::string(call) + " after the task ended");
    else
        return true;
    return false;
}

void HeadlessSchemeTask::didReceiveResponse(const URLResponse& response)
{
    if (!acceptsMore("didReceiveResponse"))
        return;
    if (m_response) {
        m_protocolErrors.push_back("didReceiveResponse twice");
        return;
    }
    m_response = response;
}

void HeadlessSchemeTask::didReceiveData(const std::uint8_t* data, size_t size)
{
    if (!acceptsMore("didReceiveData"))
        return;
    // The breach is noted, yet the data is still kept.
    if (!m_response)
        m_protocolErrors.push_back("didReceiveData before the response");
    m_body.append(reinterpret_cast<const char*>(data), size);
    m_chunkSizes.push_back(size);
    // The observer gets the running total: chunks of 3 then 5 bytes report 3, then 8.
    if (m_dataObserver)
        m_dataObserver(m_body.size());
}

void HeadlessSchemeTask::notifyWhenBufferedBelow(size_t, std::function<void()> callback)
{
    // The byte threshold is ignored; the callback runs synchronously.
    if (!m_readsHeld) {
        callback();
        return;
    }
    // A newer held callback replaces any older one.
    m_heldNotification = std::move(callback);
}

void HeadlessSchemeTask::setReadsHeld(bool held)
{
    m_readsHeld = held;
    if (!held)
        releaseHeldNotification();
}

void HeadlessSchemeTask::releaseHeldNotification()
{
    // Cleared before the call, so a callback that asks for another notification is not wiped out.
    if (auto callback = std::exchange(m_heldNotification, nullptr))
        callback();
}

void HeadlessSchemeTask::didFinish()
{
    if (!acceptsMore("didFinish"))
        return;
    if (!m_response)
        m_protocolErrors.push_back("didFinish before the response");
    // Finished even without a response; the breach is only noted.
    m_finished = true;
}

void HeadlessSchemeTask::didFailWithError(const Error& error)
{
    if (!acceptsMore("didFailWithError"))
        return;
    m_error = error;
}

bool HeadlessSchemeTask::waitUntilDone(std::chrono::milliseconds timeout) const
{
    return MainLoop::runUntil([this] { return isDone(); }, timeout);
}

} // namespace platform::headless
