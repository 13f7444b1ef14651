/*
 * Implements a GInputStream for a scheme response body. The writer pushes bytes in with append,
 * then ends the body with finish or fail, and WebKit reads them out. At most one asynchronous read
 * waits in BodyState.pending. Any append, finish or fail answers that read as soon as there is
 * data, an end or a failure. A read issued while something is buffered is answered at once. The
 * writer can ask to be called back, once, through the main loop, when the buffered bytes fall
 * below a threshold or the body fails.
 */
#include "Platform/gtk/SchemeBodyStream.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "Platform/MainLoop.h"

namespace {

// The read that is waiting: its task (one reference held), its destination buffer, and the
// cancellable with its handler id.
struct PendingRead {
    GTask* task = nullptr;
    void* buffer = nullptr;
    size_t size = 0;
    GCancellable* cancellable = nullptr;
    gulong cancelHandler = 0;
};

// The state of one stream, created in init and deleted in finalize. offsetInFirst counts the bytes
// already read from the front chunk.
struct BodyState {
    std::deque<std::vector<std::uint8_t>> chunks;
    size_t offsetInFirst = 0;
    /// Bytes in `chunks` not read yet.
    size_t buffered = 0;
    bool finished = false;
    std::optional<std::string> failure;
    PendingRead pending;
    // A one-shot callback: notifyIfBelow clears it when it posts it.
    std::function<void()> belowCallback;
    size_t belowBytes = 0;
};

} // namespace

struct AmbrelSchemeBodyStream {
    GInputStream parent;
    BodyState* state;
};

struct AmbrelSchemeBodyStreamClass {
    GInputStreamClass parentClass;
};

G_DEFINE_TYPE(AmbrelSchemeBodyStream, ambrel_scheme_body_stream, G_TYPE_INPUT_STREAM)

#define AMBREL_SCHEME_BODY_STREAM(object) \
    (G_TYPE_CHECK_INSTANCE_CAST((object), ambrel_scheme_body_stream_get_type(), AmbrelSchemeBodyStream))

namespace {

BodyState& stateOf(GInputStream* stream)
{
    return *AMBREL_SCHEME_BODY_STREAM(stream)->state;
}

// Tells the writer it may add more. The call goes through the main loop:
// it is made from inside WebKit's read, where the writer must not append.
void notifyIfBelow(BodyState& state)
{
    // Fires when buffered drops below belowBytes, or at once on failure. For example, with
    // belowBytes 10 and 4 bytes buffered, the callback is posted.
    if (!state.belowCallback || (state.buffered >= state.belowBytes && !state.failure))
        return;
    platform::MainLoop::post(std::exchange(state.belowCallback, nullptr));
}

// Copies buffered bytes out; 0 only when nothing is buffered.
size_t takeBuffered(BodyState& state, void* buffer, size_t size)
{
    size_t copied = 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (copied < size && !state.chunks.empty()) {
        auto& first = state.chunks.front();
        // Works across chunks. For example, with chunks of 3 and 5 bytes and a 4-byte read, all 3
        // bytes of the first chunk are copied and it is popped, then 1 byte of the second is
        // copied and offsetInFirst becomes 1. buffered goes from 8 to 4.
        size_t count = std::min(size - copied, first.size() - state.offsetInFirst);
        std::memcpy(out + copied, first.data() + state.offsetInFirst, count);
        copied += count;
        state.offsetInFirst += count;
        if (state.offsetInFirst == first.size()) {
            state.chunks.pop_front();
            state.offsetInFirst = 0;
        }
    }
    state.buffered -= copied;
    notifyIfBelow(state);
    return copied;
}

bool canAnswer(const BodyState& state)
{
    // A read can be answered when there is data, the end or a failure; otherwise it must wait.
    return !state.chunks.empty() || state.finished || state.failure;
}

// Completes a read from what is there: data, the end, or the failure.
void answer(BodyState& state, GTask* task, void* buffer, size_t size)
{
    if (state.failure) {
        g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_FAILED, "%s", state.failure->c_str());
        return;
    }
    // After finish() with nothing left, this returns 0, which marks the end of the stream.
    g_task_return_int(task, gssize(takeBuffered(state, buffer, size)));
}

void detachPending(BodyState& state, bool disconnectCancellable)
{
    auto& pending = state.pending;
    if (pending.cancellable) {
        if (disconnectCancellable && pending.cancelHandler)
            g_cancellable_disconnect(pending.cancellable, pending.cancelHandler);
        g_object_unref(pending.cancellable);
    }
    // Resets every field, including the task pointer; the caller must already hold the task if it
    // still needs it.
    pending = {};
}

void answerPending(GInputStream* stream)
{
    auto& state = stateOf(stream);
    if (!state.pending.task || !canAnswer(state))
        return;
    GTask* task = state.pending.task;
    void* buffer = state.pending.buffer;
    size_t size = state.pending.size;
    // Detached before answering, so the cancel handler can no longer complete this task a second
    // time.
    detachPending(state, true);
    answer(state, task, buffer, size);
    g_object_unref(task);
}

void onReadCancelled(GCancellable*, gpointer streamPointer)
{
    // Runs inside g_cancellable_cancel(), where disconnecting would deadlock:
    // the handler stays connected to a cancellable that never fires again and
    // is disconnected when the stream goes away.
    auto& state = stateOf(G_INPUT_STREAM(streamPointer));
    if (!state.pending.task)
        return;
    GTask* task = state.pending.task;
    // Cleared first, so a later append or finish finds no task to answer.
    state.pending.task = nullptr;
    g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_CANCELLED, "The load was cancelled");
    g_object_unref(task);
}

gssize readSync(GInputStream* stream, void* buffer, gsize size, GCancellable*, GError** error)
{
    auto& state = stateOf(stream);
    if (state.failure) {
        g_set_error(error, G_IO_ERROR, G_IO_ERROR_FAILED, "%s", state.failure->c_str());
        return -1;
    }
    // Synchronous reads never wait: with nothing buffered and no end, they fail with WOULD_BLOCK.
    if (!canAnswer(state)) {
        g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK, "No data yet");
        return -1;
    }
    return gssize(takeBuffered(state, buffer, size));
}

void readAsync(GInputStream* stream, void* buffer, gsize size, int priority, GCancellable* cancellable,
    GAsyncReadyCallback callback, gpointer userData)
{
    auto& state = stateOf(stream);
    // GInputStream allows one read at a time; what may be left is the
    // cancellable of a read that was cancelled.
    detachPending(state, true);
    // The task starts with one reference. Either it is answered at once and released, or that
    // reference moves into pending.
    GTask* task = g_task_new(stream, cancellable, callback, userData);
    g_task_set_priority(task, priority);
    if (canAnswer(state)) {
        answer(state, task, buffer, size);
        g_object_unref(task);
        return;
    }
    state.pending.task = task;
    state.pending.buffer = buffer;
    state.pending.size = size;
    if (cancellable) {
        state.pending.cancellable = G_CANCELLABLE(g_object_ref(cancellable));
        // Connecting to a cancellable that has already fired calls the
        // handler at once, which completes the read.
        state.pending.cancelHandler = g_cancellable_connect(cancellable, G_CALLBACK(onReadCancelled), stream, nullptr);
    }
}

gssize readFinish(GInputStream*, GAsyncResult* result, GError** error)
{
    return g_task_propagate_int(G_TASK(result), error);
}

} // namespace

static void ambrel_scheme_body_stream_finalize(GObject* object)
{
    auto* self = AMBREL_SCHEME_BODY_STREAM(object);
    // Disconnects a handler that onReadCancelled had to leave connected, then frees the state.
    detachPending(*self->state, true);
    delete self->state;
    G_OBJECT_CLASS(ambrel_scheme_body_stream_parent_class)->finalize(object);
}

static void ambrel_scheme_body_stream_class_init(AmbrelSchemeBodyStreamClass* klass)
{
    G_OBJECT_CLASS(klass)->finalize = ambrel_scheme_body_stream_finalize;
    G_INPUT_STREAM_CLASS(klass)->read_fn = readSync;
    G_INPUT_STREAM_CLASS(klass)->read_async = readAsync;
    G_INPUT_STREAM_CLASS(klass)->read_finish = readFinish;
}

static void ambrel_scheme_body_stream_init(AmbrelSchemeBodyStream* self)
{
    // Each stream gets its own state, freed in finalize.
    self->state = new BodyState;
}

namespace platform::gtk {

GInputStream* schemeBodyStreamNew()
{
    // The caller owns the returned reference.
    return G_INPUT_STREAM(g_object_new(ambrel_scheme_body_stream_get_type(), nullptr));
}

void schemeBodyStreamAppend(GInputStream* stream, const std::uint8_t* data, size_t size)
{
    auto& state = stateOf(stream);
    // Ignored after finish or failure. A zero-length append is ignored too, so it never answers a
    // read with 0, which would look like the end of the stream.
    if (size == 0 || state.finished || state.failure)
        return;
    state.chunks.emplace_back(data, data + size);
    state.buffered += size;
    answerPending(stream);
}

void schemeBodyStreamFinish(GInputStream* stream)
{
    auto& state = stateOf(stream);
    // A waiting read with nothing buffered is answered with 0, the end of the stream.
    state.finished = true;
    answerPending(stream);
}

void schemeBodyStreamFail(GInputStream* stream, const std::string& message)
{
    auto& state = stateOf(stream);
    // Ignored once the body has ended and been read out. Otherwise the unread data is dropped, and
    // reads from now on fail with this message.
    if (state.finished && state.chunks.empty())
        return;
    state.chunks.clear();
    state.offsetInFirst = 0;
    state.buffered = 0;
    state.failure = message;
    answerPending(stream);
    // Posts the writer's callback, if one is set, since a failure always counts as below.
    notifyIfBelow(state);
}

void schemeBodyStreamNotifyWhenBufferedBelow(GInputStream* stream, size_t bytes, std::function<void()> callback)
{
    auto& state = stateOf(stream);
    // Replaces any earlier callback. It may be posted right away if the buffer is already below
    // the threshold.
    state.belowCallback = std::move(callback);
    state.belowBytes = bytes;
    notifyIfBelow(state);
}

} // namespace platform::gtk
