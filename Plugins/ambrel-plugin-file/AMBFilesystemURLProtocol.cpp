/*
 * Serves web-view loads of "ambfile:" URLs on the main thread. Each load looks up the plugin's
 * file system for the URL and reads the whole item on the background queue. The result is posted
 * back to the main thread and answered as 200 with the bytes or 404. m_pending maps each running
 * task to a stop flag, shared with its posted answer. stopLoading sets the flag and drops the
 * entry, so a stopped task gets no further calls.
 */
#include "AMBFilesystemURLProtocol.h"

#include "AMBFile.h"
#include "AMBFilesystemURL.h"
#include "Platform/BackgroundQueue.h"
#include "Platform/MainLoop.h"

using platform::URLResponse;
using platform::URLSchemeTask;

namespace {

void respond(URLSchemeTask& task, const std::optional<platform::Bytes>& data, const std::optional<std::string>& mimeType)
{
    // Every answer, found or not, carries no-cache, so a changed file is read again on the next
    // load.
    URLResponse response { task.request().url, std::string(), -1, std::nullopt, std::nullopt, {} };
    response.headerFields["Cache-Control"] = "no-cache";
    if (!data) {
        // A missing item answers with an empty 404 and no data call.
        response.statusCode = 404;
        response.expectedContentLength = 0;
        task.didReceiveResponse(response);
        task.didFinish();
        return;
    }
    response.statusCode = 200;
    response.mimeType = mimeType.value_or("application/octet-stream");
    response.headerFields["Content-Type"] = response.mimeType;
    response.expectedContentLength = std::int64_t(data->size());
    task.didReceiveResponse(response);
    task.didReceiveData(data->data(), data->size());
    task.didFinish();
}

} // namespace

bool AMBFilesystemURLProtocol::canInitWithRequest(const platform::URLRequest& request)
{
    return request.url.scheme() == kAMBFilesystemURLPrefix;
}

bool AMBFilesystemURLProtocol::requestIsCacheEquivalent(const platform::URLRequest& a, const platform::URLRequest& b)
{
    return a.url.resourceSpecifier() == b.url.resourceSpecifier();
}

void AMBFilesystemURLProtocol::startURLSchemeTask(platform::WebView&, const std::shared_ptr<URLSchemeTask>& task)
{
    startLoading(task);
}

void AMBFilesystemURLProtocol::stopURLSchemeTask(platform::WebView&, const std::shared_ptr<URLSchemeTask>& task)
{
    stopLoading(task);
}

void AMBFilesystemURLProtocol::stopLoading(const std::shared_ptr<URLSchemeTask>& task)
{
    // Stopping a task that already answered, or was never pending, does nothing.
    auto pending = m_pending.find(task.get());
    if (pending == m_pending.end())
        return;
    *pending->second = true;
    m_pending.erase(pending);
}

void AMBFilesystemURLProtocol::startLoading(const std::shared_ptr<URLSchemeTask>& task)
{
    auto url = AMBFilesystemURL::fileSystemURLWithURL(task->request().url);
    auto plugin = AMBFile::filePlugin();
    auto fileSystem = plugin ? plugin->filesystemForURL(url) : nullptr;
    if (!fileSystem) {
        // An unregistered file system has nothing to read: answered like a
        // failed read.
        respond(*task, std::nullopt, std::nullopt);
        return;
    }

    auto stopped = std::make_shared<bool>(false);
    m_pending[task.get()] = stopped;
    // The closures hold weak references: a task or protocol that is gone before the read finishes
    // is simply not answered.
    std::weak_ptr<URLSchemeTask> weakTask = task;
    std::weak_ptr<AMBFilesystemURLProtocol> weakSelf = weak_from_this();
    auto answer = [weakTask, weakSelf, stopped](std::optional<platform::Bytes> data, std::optional<std::string> mimeType) {
        // Web views take answers on the main thread only.
        platform::MainLoop::post([weakTask, weakSelf, stopped, data = std::move(data), mimeType = std::move(mimeType)] {
            auto task = weakTask.lock();
            // Checked on the main thread, the thread where stopLoading runs, so the answer and a
            // stop are never handled at the same time.
            if (*stopped || !task)
                return;
            if (auto self = weakSelf.lock())
                self->m_pending.erase(task.get());
            respond(*task, data, mimeType);
        });
    };
    platform::BackgroundQueue::submit([fileSystem, url, answer] {
        try {
            fileSystem->readFileAtURL(url, 0, -1,
                [answer](std::optional<platform::Bytes> data, std::optional<std::string> mimeType, int errorCode) {
                    // Any nonzero code drops the bytes, so partial data never reaches the page and
                    // the load answers 404.
                    if (errorCode != 0)
                        data.reset();
                    answer(std::move(data), std::move(mimeType));
                });
        } catch (const std::exception&) {
            // Too large to hold, for one: the load still gets its answer.
            answer(std::nullopt, std::nullopt);
        }
    });
}
