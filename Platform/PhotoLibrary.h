#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Error.h"
#include "Platform/FileError.h"
#include "Platform/URL.h"
#include "Platform/Value.h"

namespace platform {

/// The user's photos and videos. On Linux the library is a pictures folder
/// (the XDG pictures directory unless the host or a test names another);
/// its assets are the image and video files in it and its subfolders,
/// hidden ones left out. Each asset has a stable URL of the form
/// "assets-library://asset/asset.JPG?id=<ID>&ext=JPG", where the id is
/// derived from the file's path inside the folder: it stays the same across
/// runs and changes only when the file is moved or renamed.
class PhotoLibrary : public std::enable_shared_from_this<PhotoLibrary> {
public:
    struct Asset {
        std::string identifier;
        std::string path;
        std::string fileName;
        std::uint64_t size = 0;
        /// The file's modification time, milliseconds since 1970-01-01 UTC.
        double date = 0;
    };
    /// An asset, or nothing when the library has none for the URL.
    using ResultHandler = std::function<void(std::optional<Asset>)>;
    /// The library refused (for example the file cannot be read).
    using FailureHandler = std::function<void(const Error&)>;

    static constexpr const char* kErrorDomain = "PhotoLibrary";

    explicit PhotoLibrary(std::string folder);

    /// The library over the folder set with setSharedFolder, else over the
    /// XDG pictures directory (~/Pictures when none is configured).
    static std::shared_ptr<PhotoLibrary> shared();
    /// Nothing returns to the XDG pictures directory.
    static void setSharedFolder(std::optional<std::string> folder);

    const std::string& folder() const { return m_folder; }

    /// Whether a file of that name is a photo or a video (by extension).
    static bool isAssetFileName(std::string_view fileName);
    /// The asset's URL.
    static URL assetURL(const Asset& asset);
    /// The URL of a file of the library, or nothing for a file outside it
    /// or one that is no photo or video.
    std::optional<URL> assetURLForFile(const std::string& path);

    /// Looks the asset up on a background thread and calls exactly one of
    /// the handlers there.
    void assetForURL(const URL& url, ResultHandler resultHandler, FailureHandler failureHandler);
    /// Up to `length` bytes of the asset's file from the offset.
    static FileResult<Bytes> readBytes(const Asset& asset, std::uint64_t offset, std::uint64_t length);

private:
    std::optional<Asset> lookUp(const std::string& identifier, std::optional<Error>& failure);
    std::optional<std::string> relativePathFor(const std::string& identifier);
    void rescan();

    std::string m_folder;
    std::mutex m_mutex;
    std::map<std::string, std::string> m_relativePaths;
};

} // namespace platform
