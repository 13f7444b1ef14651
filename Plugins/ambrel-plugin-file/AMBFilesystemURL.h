#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/URL.h"

/// The scheme of file-system URLs, "ambfile://localhost/<file system><full path>".
inline constexpr const char* kAMBFilesystemURLPrefix = "ambfile";
/// The scheme of photo-library URLs.
inline constexpr const char* kAMBAssetsLibraryScheme = "assets-library";

/// A URL the page uses for an item of one of the plugin's file systems,
/// parsed into the file system's name and the item's path inside it.
/// Immutable; may be read from any thread.
class AMBFilesystemURL {
public:
    /// Parses the text as a URL first; text that is no URL gives no URL,
    /// name or path.
    static AMBFilesystemURL fileSystemURLWithString(std::string_view text);
    static AMBFilesystemURL fileSystemURLWithURL(const platform::URL& url);

    const std::optional<platform::URL>& url() const { return m_url; }
    /// Null unless the URL is an "ambfile://localhost/<name>..." or an
    /// "assets-library:" URL.
    const std::optional<std::string>& fileSystemName() const { return m_fileSystemName; }
    /// "/..." (query included), or "" for the file system's root.
    const std::optional<std::string>& fullPath() const { return m_fullPath; }

    /// "ambfile://localhost/<name><full path>", without escaping.
    std::string absoluteURL() const;

private:
    std::optional<platform::URL> m_url;
    std::optional<std::string> m_fileSystemName;
    std::optional<std::string> m_fullPath;
};

/// Escapes what may not stand in URL text (spaces, "%", quotes, controls,
/// non-ASCII bytes, "#" and the like) and leaves URL punctuation ("/", "?",
/// ":", "&", "=", "+", "$", ",") as it is. "#" is escaped too: a file name
/// holding one must not turn the rest of its path into a fragment.
std::string AMBPercentEncodeURLText(std::string_view text);
