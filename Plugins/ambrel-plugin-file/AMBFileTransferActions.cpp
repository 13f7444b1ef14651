// The file plugin's actions that move bytes: copy and move, the four reads
// and write. Their work runs on the background queue and answers from there.
#include "AMBFile.h"

#include "AMBFileArguments.h"
#include "AMBFileError.h"
#include "AMBFileText.h"
#include "AMBSettings.h"
#include "Platform/Base64.h"
#include "Platform/Log.h"

using platform::Bytes;
using platform::Value;

void AMBFile::copyTo(const AMBCommandRef& command)
{
    copyOrMove(command, true);
}

void AMBFile::moveTo(const AMBCommandRef& command)
{
    copyOrMove(command, false);
}

// Argument 0 is the source, argument 1 the destination directory and the optional argument 2 the
// new name. A missing source or destination text is reported as NOT_FOUND before the name is
// looked at.
void AMBFile::copyOrMove(const AMBCommandRef& command, bool copy)
{
    auto sourceText = AMBFileStringArgument(*command, 0);
    auto destinationText = AMBFileStringArgument(*command, 1);
    if (!sourceText || !destinationText) {
        send(command, AMBFileIOError(AMBFileError::NOT_FOUND_ERR));
        return;
    }
    auto source = urlAndFileSystem(command, 0);
    auto destination = urlAndFileSystem(command, 1);

    // Without a third argument the name is the source's last path component, so copying
    // ".../persistent/a/b.txt" keeps "b.txt".
    std::optional<std::string> newName;
    if (command->arguments().size() < 3)
        newName = source.first.url() ? std::optional(source.first.url()->lastPathComponent()) : std::nullopt;
    else
        newName = AMBFileStringArgument(*command, 2);
    // Any ":" in the name is an encoding error, the same rule getFileForURL keeps for requested
    // paths.
    if (!newName || newName->find(':') != std::string::npos) {
        send(command, AMBFileIOError(AMBFileError::ENCODING_ERR));
        return;
    }
    if (!source.second || !destination.second) {
        send(command, AMBFileIOError(AMBFileError::NOT_FOUND_ERR));
        return;
    }
    // The destination's file system does the copy. It is handed the source's file system so it can
    // read the item even when that item lives in another file system.
    runInBackground(command, [source, destination, name = *newName, copy](const Reply& reply) {
        destination.second->copyFileToURL(destination.first, name, source.second, source.first, copy,
            [reply](std::shared_ptr<AMBPluginResult> result) { reply(result); });
    });
}

// The file system reports its outcome through the callback. When it gives no bytes, its error code
// goes to the page as an IO error; when it does, the answer encodes them.
void AMBFile::readInBackground(const AMBCommandRef& command, AMBFilesystemURL url, std::shared_ptr<AMBFileSystem> fileSystem,
    std::int64_t start, std::int64_t end, ReadAnswer answer)
{
    runInBackground(command, [url = std::move(url), fileSystem = std::move(fileSystem), start, end, answer = std::move(answer)](
                                 const Reply& reply) {
        fileSystem->readFileAtURL(url, start, end,
            [reply, answer](std::optional<Bytes> data, std::optional<std::string> mimeType, int errorCode) {
                if (!data) {
                    reply(AMBFileIOError(errorCode));
                    return;
                }
                // The bytes are handed over, so an answer can free them as
                // soon as it has encoded them.
                reply(answer(std::move(*data), mimeType));
            });
    });
}

// Argument 1 is the start (default 0) and argument 2 the end (default -1), so a call with only a
// URL reads the whole file.
void AMBFile::readRangeOfArguments(const AMBCommandRef& command, ReadAnswer answer)
{
    auto target = urlAndFileSystem(command, 0);
    if (!target.second) {
        send(command, AMBFileIOError(AMBFileError::NOT_FOUND_ERR));
        return;
    }
    readInBackground(command, std::move(target.first), std::move(target.second), AMBFileInt64Argument(*command, 1, 0),
        AMBFileInt64Argument(*command, 2, -1), std::move(answer));
}

// Arguments are URL, encoding, start and end. A missing file system is reported before a wrong
// encoding is.
void AMBFile::readAsText(const AMBCommandRef& command)
{
    auto target = urlAndFileSystem(command, 0);
    auto encoding = AMBFileStringArgument(*command, 1);
    std::int64_t start = AMBFileInt64Argument(*command, 2, 0);
    std::int64_t end = AMBFileInt64Argument(*command, 3, -1);
    if (!target.second) {
        send(command, AMBFileIOError(AMBFileError::NOT_FOUND_ERR));
        return;
    }
    // The comparison ignores case, so "UTF-8" passes; "utf8" and "latin1" fail.
    if (!encoding || AMBLowercase(*encoding) != "utf-8") {
        platform::log("Only UTF-8 encodings are currently supported by readAsText");
        send(command, AMBFileIOError(AMBFileError::ENCODING_ERR));
        return;
    }
    readInBackground(command, std::move(target.first), std::move(target.second), start, end,
        [](Bytes&& data, const std::optional<std::string>&) {
            // Text that is not well-formed is refused, not repaired, so the page never gets
            // replacement characters.
            if (!AMBIsValidUTF8(data))
                return AMBFileIOError(AMBFileError::ENCODING_ERR);
            return AMBPluginResult::resultWithStatusMessageAsString(AMBCommandStatus_OK,
                std::string(reinterpret_cast<const char*>(data.data()), data.size()));
        });
}

void AMBFile::readAsDataURL(const AMBCommandRef& command)
{
    readRangeOfArguments(command, [](Bytes&& data, const std::optional<std::string>& mimeType) {
        // The bytes "hi" with no known type give "data:application/octet-stream;base64,aGk=".
        std::string text = "data:" + mimeType.value_or("application/octet-stream") + ";base64,";
        text += platform::base64Encode(data);
        return AMBPluginResult::resultWithStatusMessageAsString(AMBCommandStatus_OK, std::move(text));
    });
}

void AMBFile::readAsArrayBuffer(const AMBCommandRef& command)
{
    readRangeOfArguments(command, [](Bytes&& data, const std::optional<std::string>&) {
        auto result = AMBPluginResult::resultWithStatusMessageAsArrayBuffer(AMBCommandStatus_OK, data);
        // Only the Base64 text is needed from here on.
        Bytes().swap(data);
        return result;
    });
}

void AMBFile::readAsBinaryString(const AMBCommandRef& command)
{
    readRangeOfArguments(command, [](Bytes&& data, const std::optional<std::string>&) {
        // Each byte becomes one character, so bytes above 127 take two bytes in the answer string.
        return AMBPluginResult::resultWithStatusMessageAsString(AMBCommandStatus_OK, AMBBinaryStringFromBytes(data));
    });
}

// Argument 0 is the target, argument 1 the data (a string or binary data) and argument 2 the
// position (default 0).
void AMBFile::write(const AMBCommandRef& command)
{
    auto target = urlAndFileSystem(command, 0);
    std::int64_t position = AMBFileInt64Argument(*command, 2, 0);
    // The command is immutable and outlives the task, so its data is
    // written from where it lies.
    runInBackground(command, [command, target, position](const Reply& reply) {
        const auto& fileSystem = target.second;
        if (!fileSystem) {
            reply(AMBFileIOError(AMBFileError::NOT_FOUND_ERR));
            return;
        }
        // A negative position is refused before anything is truncated, so the file stays
        // untouched.
        if (position < 0) {
            reply(AMBFileIOError(AMBFileError::INVALID_MODIFICATION_ERR));
            return;
        }
        // The file is cut at the position and the data is then appended, so the write lands at the
        // position and anything after it is lost. A 10-byte file written with "xy" at position 4
        // ends up 6 bytes long.
        fileSystem->truncateFileAtURL(target.first, std::uint64_t(position));
        static const Value none;
        const Value& arguments = command->arguments();
        // A missing argument 1 reads as the null value and falls through to the invalid-parameter
        // answer.
        const Value& data = arguments.is_array() && arguments.size() > 1 ? arguments[1] : none;
        std::span<const std::uint8_t> bytes;
        if (data.is_string()) {
            const auto& text = data.get_ref<const std::string&>();
            // A string is written as the bytes it holds, with no conversion.
            bytes = { reinterpret_cast<const std::uint8_t*>(text.data()), text.size() };
        } else if (platform::isData(data)) {
            bytes = platform::dataOf(data);
        } else {
            reply(AMBPluginResult::resultWithStatusMessageAsString(AMBCommandStatus_ERROR, "Invalid parameter type"));
            return;
        }
        // Append is always set, because the truncation has already put the file's end at the
        // position.
        reply(fileSystem->writeToFileAtURL(target.first, bytes, true));
    });
}
