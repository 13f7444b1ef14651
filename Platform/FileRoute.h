#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

struct HTTPRequestHead;

/// Decides the answer to each HTTP request for the files under one folder,
/// reached behind a path prefix: "/<prefix>/a/b.webm" names "<root>/a/b.webm".
/// Only regular files inside the root are answered; a path that leaves it
/// (through "..", an escaped "/" or a symbolic link) or names anything else
/// is 404, as is a target without the prefix, so a caller who does not know
/// the prefix learns nothing about the folder. Immutable: one route serves
/// many threads at once.
class FileRoute {
public:
    /// A status line, its fields and where the body comes from: an open
    /// file (its range `offset`, `length`) or the short text `text`.
    class Answer {
    public:
        Answer() = default;
        ~Answer();
        Answer(Answer&& other) noexcept;
        Answer& operator=(Answer&& other) noexcept;
        Answer(const Answer&) = delete;
        Answer& operator=(const Answer&) = delete;

        int status = 0;
        std::vector<std::pair<std::string, std::string>> fields;
        /// An open descriptor the body is read from, or -1.
        int file = -1;
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
        std::string text;
        /// HEAD: the fields describe the body, which is not sent.
        bool omitsBody = false;

        /// The status line and fields, up to and including the empty line.
        std::string serializedHead() const;
    };

    /// `root` must be an absolute path without symbolic links (realpath);
    /// `prefix` the first path segment, without slashes.
    FileRoute(std::string root, std::string prefix);

    const std::string& root() const { return m_root; }
    const std::string& prefix() const { return m_prefix; }

    /// Opens the file a request names and answers GET and HEAD with 200,
    /// 206 for a single satisfiable byte range or 416 for one that is not;
    /// other methods get 405, malformed targets 400.
    Answer answer(const HTTPRequestHead& request) const;
    /// 400, for a request whose head cannot be read.
    static Answer badRequest();

private:
    bool hasPrefix(std::string_view target) const;
    /// The decoded path below the prefix as a path inside the root without
    /// symbolic links; empty when there is no such file or it lies outside.
    std::string resolve(std::string_view relativePath) const;

    std::string m_root;
    std::string m_prefix;
};

} // namespace platform
