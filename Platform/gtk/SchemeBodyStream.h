#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <gio/gio.h>

namespace platform::gtk {

/// A GInputStream fed from the main thread while WebKit reads it: a scheme
/// handler's body arrives in chunks, and a read waits until the next chunk,
/// the end or a failure comes. Only asynchronous reads are served (WebKit
/// makes no others); a synchronous read of an empty stream that has not
/// ended fails with G_IO_ERROR_WOULD_BLOCK instead of blocking the main thread.
GInputStream* schemeBodyStreamNew();
void schemeBodyStreamAppend(GInputStream* stream, const std::uint8_t* data, size_t size);
/// No more data: reads answer 0 once the buffer is drained.
void schemeBodyStreamFinish(GInputStream* stream);
/// The next read fails with this message (data not yet read is dropped).
void schemeBodyStreamFail(GInputStream* stream, const std::string& message);
/// Calls `callback` on a later turn of the main loop once fewer than `bytes`
/// wait unread (or the stream has failed). A newer request replaces an
/// older one; one that is pending when the stream goes away is dropped.
void schemeBodyStreamNotifyWhenBufferedBelow(GInputStream* stream, size_t bytes, std::function<void()> callback);

} // namespace platform::gtk
