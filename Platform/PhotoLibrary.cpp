/*
 * Maps the image and video files under one folder to stable asset URLs and back again.
 * assetURLForFile and rescan both derive an identifier from a file's path relative to the folder
 * and record it in m_relativePaths, which m_mutex guards. assetForURL reads the id from a URL's
 * query on the background queue, looks it up (rescanning the whole folder when the id is unknown),
 * stats and test-opens the file, and reports through exactly one of its two handlers. A
 * process-wide shared instance is created lazily and is dropped whenever the folder setting
 * changes.
 */
#include "Platform/PhotoLibrary.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/BackgroundQueue.h"
#include "Platform/FileManager.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

std::mutex s_sharedMutex;
std::optional<std::string> s_sharedFolder;
std::shared_ptr<PhotoLibrary> s_shared;

constexpr std::string_view kAssetExtensions[] = {
    "jpg", "jpeg", "png", "gif", "heic", "heif", "webp", "avif", "tif", "tiff", "bmp", "dng",
    "mp4", "m4v", "mov", "3gp", "webm", "mkv", "avi",
};

// A name with no dot, or whose only dot comes first, has no extension: "photo" and ".jpg" both
// give an empty string, and the text after the last dot is returned otherwise.
std::string extensionOf(std::string_view fileName)
{
    size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return {};
    return std::string(fileName.substr(dot + 1));
}

std::string asciiLowercase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(g_ascii_tolower(c)); });
    return text;
}

std::string asciiUppercase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(g_ascii_toupper(c)); });
    return text;
}

/// A UUID-shaped id from the SHA-256 of the path inside the library.
std::string identifierFor(const std::string& relativePath)
{
    // The hex digest has 64 digits; only the first 32 are used, upper-cased and split 8-4-4-4-12
    // with hyphens. The same relative path therefore always gives the same id, across runs too.
    gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, relativePath.c_str(), gssize(relativePath.size()));
    std::string hex = asciiUppercase(std::string(digest, 32));
    g_free(digest);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-"
        + hex.substr(20, 12);
}

// Returns the value of the first query item that starts with "id=", with no percent-decoding; for
// "id=AB&ext=JPG" that is "AB". Nothing when there is no query or no such item.
std::optional<std::string> identifierInQuery(const URL& url)
{
    auto query = url.query();
    if (!query)
        return std::nullopt;
    std::string_view rest(*query);
    while (!rest.empty()) {
        size_t amp = rest.find('&');
        std::string_view item = rest.substr(0, amp);
        if (item.starts_with("id="))
            return std::string(item.substr(3));
        if (amp == std::string_view::npos)
            break;
        rest.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

std::string defaultFolder()
{
    // Uses the XDG pictures directory when one is set and non-empty, else the home directory's
    // "Pictures".
    const char* pictures = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES);
    if (pictures && *pictures)
        return pictures;
    return std::string(g_get_home_dir()) + "/Pictures";
}

} // namespace

PhotoLibrary::PhotoLibrary(std::string folder)
    : m_folder(std::move(folder))
{
    // Trailing slashes are stripped so that folder + "/" + relative path has exactly one
    // separator, but a bare "/" is kept as it is.
    while (m_folder.size() > 1 && m_folder.ends_with('/'))
        m_folder.pop_back();
}

std::shared_ptr<PhotoLibrary> PhotoLibrary::shared()
{
    std::lock_guard lock(s_sharedMutex);
    // Created on first use; setSharedFolder resets it, so the next call builds a library over the
    // new folder while callers holding the old pointer keep using the old one.
    if (!s_shared)
        s_shared = std::make_shared<PhotoLibrary>(s_sharedFolder.value_or(defaultFolder()));
    return s_shared;
}

void PhotoLibrary::setSharedFolder(std::optional<std::string> folder)
{
    std::lock_guard lock(s_sharedMutex);
    s_sharedFolder = std::move(folder);
    s_shared.reset();
}

bool PhotoLibrary::isAssetFileName(std::string_view fileName)
{
    // The extension is lower-cased before the lookup, so "IMG.JPG" matches "jpg"; a name without
    // an extension matches nothing.
    std::string extension = asciiLowercase(extensionOf(fileName));
    return std::find(std::begin(kAssetExtensions), std::end(kAssetExtensions), extension) != std::end(kAssetExtensions);
}

URL PhotoLibrary::assetURL(const Asset& asset)
{
    std::string extension = asciiUppercase(extensionOf(asset.fileName));
    auto url = URL::parse("assets-library://asset/asset." + percentEncode(extension, URLCharacterSet::URLPathAllowed)
        + "?id=" + asset.identifier + "&ext=" + percentEncode(extension, URLCharacterSet::URLUserAllowed));
    return *url;
}

std::optional<URL> PhotoLibrary::assetURLForFile(const std::string& path)
{
    // Both sides have their symlinks resolved before the prefix test, so a link into the library
    // and a path through a linked folder compare alike. The trailing "/" in the test stops a
    // sibling such as "Pictures2" from passing for a file of "Pictures".
    auto resolvedFolder = FileManager::resolvingSymlinks(m_folder);
    auto resolvedPath = FileManager::resolvingSymlinks(path);
    if (!resolvedFolder || !resolvedPath || !resolvedPath->starts_with(*resolvedFolder + "/"))
        return std::nullopt;
    std::string relative = resolvedPath->substr(resolvedFolder->size() + 1);
    Asset asset;
    asset.fileName = fs::path(relative).filename().string();
    if (!isAssetFileName(asset.fileName))
        return std::nullopt;
    asset.identifier = identifierFor(relative);
    {
        // Recording the id here lets a later lookup of this URL succeed without rescanning the
        // folder.
        std::lock_guard lock(m_mutex);
        m_relativePaths[asset.identifier] = relative;
    }
    return assetURL(asset);
}

void PhotoLibrary::assetForURL(const URL& url, ResultHandler resultHandler, FailureHandler failureHandler)
{
    // The task holds a strong reference so that the library outlives the background work.
    // shared_from_this requires the library to be owned by a shared_ptr already.
    auto self = shared_from_this();
    BackgroundQueue::submit([self, url, resultHandler = std::move(resultHandler), failureHandler = std::move(failureHandler)] {
        // A URL of another scheme, or one without an id, reaches resultHandler with nothing rather
        // than failureHandler.
        auto identifier = url.schemeIs("assets-library") ? identifierInQuery(url) : std::nullopt;
        std::optional<Error> failure;
        std::optional<Asset> asset = identifier ? self->lookUp(*identifier, failure) : std::nullopt;
        if (failure)
            failureHandler(*failure);
        else
            resultHandler(std::move(asset));
    });
}

std::optional<PhotoLibrary::Asset> PhotoLibrary::lookUp(const std::string& identifier, std::optional<Error>& failure)
{
    auto relative = relativePathFor(identifier);
    if (!relative)
        return std::nullopt;
    Asset asset;
    asset.identifier = identifier;
    asset.path = m_folder + "/" + *relative;
    asset.fileName = fs::path(*relative).filename().string();
    struct stat info;
    // A file that has gone or is not a regular file counts as no asset; only a failed open
    // produces an Error.
    if (::stat(asset.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    // The library refuses what the user may not read, rather than handing
    // out an asset whose bytes cannot be had.
    int fd = ::open(asset.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        // The Error carries the raw errno as its code in kErrorDomain, with the description of the
        // matching file error.
        failure = Error { kErrorDomain, error, fileErrorFromPOSIXError(error).description };
        return std::nullopt;
    }
    ::close(fd);
    asset.size = std::uint64_t(info.st_size);
    // Seconds and nanoseconds are combined into milliseconds: 1 s and 500000000 ns give 1500.0.
    asset.date = double(info.st_mtim.tv_sec) * 1000.0 + double(info.st_mtim.tv_nsec) / 1e6;
    return asset;
}

std::optional<std::string> PhotoLibrary::relativePathFor(const std::string& identifier)
{
    // The lock is held through rescan too, which replaces the map and relies on the caller holding
    // m_mutex.
    std::lock_guard lock(m_mutex);
    auto found = m_relativePaths.find(identifier);
    if (found == m_relativePaths.end()) {
        // Files come and go while the app runs: an unknown id may name one
        // added since the last look.
        rescan();
        found = m_relativePaths.find(identifier);
        if (found == m_relativePaths.end())
            return std::nullopt;
    }
    return found->second;
}

void PhotoLibrary::rescan()
{
    std::map<std::string, std::string> paths;
    // A bare "/" folder already ends in the separator, so the prefix is one character; for
    // "/home/u/Pictures" it is the folder's length plus one for the slash.
    size_t prefixLength = m_folder.ends_with('/') ? m_folder.size() : m_folder.size() + 1;
    std::error_code error;
    // Unreadable folders are skipped; any other error from the iterator ends the walk, and the map
    // then holds what was found up to that point.
    fs::recursive_directory_iterator it(m_folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::string name = it->path().filename().string();
        // A hidden entry is skipped, and when it is a directory nothing inside it is visited.
        if (name.starts_with('.')) {
            it.disable_recursion_pending();
            continue;
        }
        std::error_code typeError;
        if (!it->is_regular_file(typeError) || !isAssetFileName(name))
            continue;
        std::string relative = it->path().string().substr(prefixLength);
        paths.emplace(identifierFor(relative), std::move(relative));
    }
    // The whole map is replaced, so ids recorded earlier for files that are no longer found are
    // dropped.
    m_relativePaths = std::move(paths);
}

FileResult<Bytes> PhotoLibrary::readBytes(const Asset& asset, std::uint64_t offset, std::uint64_t length)
{
    // Takes the path stored in the asset; the library's map is not consulted.
    return FileManager::readRange(asset.path, offset, length);
}

} // namespace platform
