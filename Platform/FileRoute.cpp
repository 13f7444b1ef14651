/*
 * Serves files under a root folder over HTTP for GET and HEAD requests whose target begins with
 * one fixed path segment. answer checks the method and the prefix, percent-decodes the rest and
 * resolves it with realpath, keeping only paths inside the root. It then opens the file and turns
 * a Range header into a 200, 206 or 416 Answer. The Answer owns the open descriptor and the offset
 * and length to send; serializedHead writes its status line and fields, and textAnswer builds
 * short plain-text error replies.
 */
#include "Platform/FileRoute.h"

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/ByteRange.h"
#include "Platform/HTTPRequestHead.h"
#include "Platform/MimeTypes.h"
#include "Platform/URL.h"

namespace platform {

namespace {

const char* reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 416:
        return "Range Not Satisfiable";
    default:
        // Codes without their own case get the generic phrase.
        return "Error";
    }
}

FileRoute::Answer textAnswer(int status, bool omitsBody = false)
{
    FileRoute::Answer answer;
    answer.status = status;
    // The body is the reason phrase and a newline, e.g. 404 gives "Not Found\n" with a
    // Content-Length of 10.
    answer.text = std::string(reasonPhrase(status)) + "\n";
    answer.omitsBody = omitsBody;
    answer.fields = { { "Content-Type", "text/plain; charset=utf-8" }, { "Content-Length", std::to_string(answer.text.size()) } };
    return answer;
}

std::string mimeTypeForPath(std::string_view path)
{
    // When there is no slash, rfind's npos plus one wraps to 0 and the whole path is the name.
    std::string_view name = path.substr(path.rfind('/') + 1);
    size_t dot = name.rfind('.');
    // A leading dot, as in ".profile", marks a hidden name, not an extension.
    if (dot == std::string_view::npos || dot == 0)
        return "application/octet-stream";
    return mimeTypeForExtension(name.substr(dot + 1)).value_or("application/octet-stream");
}

/// Looks at every byte whatever it holds, so the time taken does not tell a
/// caller how much of a guessed prefix was right.
bool equalInConstantTime(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (size_t i = 0; i < a.size(); ++i)
        difference |= (unsigned char)(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace

// The Answer owns its descriptor and closes it here unless a move has taken it.
FileRoute::Answer::~Answer()
{
    if (file >= 0)
        ::close(file);
}

// exchange leaves the source's descriptor at -1, so only one Answer ever closes it.
FileRoute::Answer::Answer(Answer&& other) noexcept
    : status(other.status)
    , fields(std::move(other.fields))
    , file(std::exchange(other.file, -1))
    , offset(other.offset)
    , length(other.length)
    , text(std::move(other.text))
    , omitsBody(other.omitsBody)
{
}

FileRoute::Answer& FileRoute::Answer::operator=(Answer&& other) noexcept
{
    if (this != &other) {
        // The descriptor held so far is closed before the other one is taken over.
        if (file >= 0)
            ::close(file);
        status = other.status;
        fields = std::move(other.fields);
        file = std::exchange(other.file, -1);
        offset = other.offset;
        length = other.length;
        text = std::move(other.text);
        omitsBody = other.omitsBody;
    }
    return *this;
}

std::string FileRoute::Answer::serializedHead() const
{
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) + "\r\n";
    for (const auto& [name, value] : fields)
        head += name + ": " + value + "\r\n";
    // One request per connection keeps the server free of idle keep-alive
    // connections; on loopback a new connection costs next to nothing.
    head += "Cache-Control: no-cache\r\nConnection: close\r\n\r\n";
    return head;
}

FileRoute::FileRoute(std::string root, std::string prefix)
    : m_root(std::move(root))
    , m_prefix(std::move(prefix))
{
    // Trailing slashes are dropped so resolve can add exactly one: "/srv/www//" becomes
    // "/srv/www", while "/" stays as it is.
    while (m_root.size() > 1 && m_root.back() == '/')
        m_root.pop_back();
}

FileRoute::Answer FileRoute::badRequest()
{
    return textAnswer(400);
}

bool FileRoute::hasPrefix(std::string_view target) const
{
    // "/<prefix>/": the segment is compared whole, in constant time.
    if (target.size() < m_prefix.size() + 2 || target.front() != '/')
        return false;
    // The length check guarantees that index m_prefix.size() + 1 exists; prefix "abc" needs a
    // target of at least five characters.
    bool same = equalInConstantTime(target.substr(1, m_prefix.size()), m_prefix);
    return same && target[m_prefix.size() + 1] == '/';
}

std::string FileRoute::resolve(std::string_view relativePath) const
{
    // An embedded NUL would cut the path short at the C string handed to realpath.
    if (relativePath.empty() || relativePath.find('\0') != std::string_view::npos)
        return {};
    std::string candidate = m_root + "/" + std::string(relativePath);
    char resolved[PATH_MAX];
    // realpath resolves links and ".." and fails for a missing item, which becomes a 404.
    if (!::realpath(candidate.c_str(), resolved))
        return {};
    // Comparing against the root plus a slash keeps "/srv/www2/x" from passing as inside
    // "/srv/www", and the root folder itself, which resolves without a trailing slash, is never
    // served.
    std::string inside = m_root == "/" ? m_root : m_root + "/";
    std::string_view real(resolved);
    return real.starts_with(inside) ? std::string(real) : std::string();
}

FileRoute::Answer FileRoute::answer(const HTTPRequestHead& request) const
{
    bool head = request.method == "HEAD";
    if (request.method != "GET" && !head) {
        Answer answer = textAnswer(405);
        // A 405 reply lists the methods that are accepted.
        answer.fields.emplace_back("Allow", "GET, HEAD");
        return answer;
    }
    std::string_view target = request.target;
    // HEAD error replies keep their headers but send no body.
    if (target.front() != '/')
        return textAnswer(400, head);
    if (!hasPrefix(target))
        return textAnswer(404, head);
    // Drops "/<prefix>/", leaving the path relative to the root.
    target.remove_prefix(m_prefix.size() + 2);
    // The query and fragment are not part of the file path.
    target = target.substr(0, target.find_first_of("?#"));
    auto decoded = percentDecode(target);
    if (!decoded)
        return textAnswer(400, head);
    std::string path = resolve(*decoded);
    if (path.empty())
        return textAnswer(404, head);

    // Non-blocking so that a FIFO cannot hang the open; it is refused just after.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat status;
    // Only regular files are served; directories, devices and FIFOs get the same 404 as missing
    // names.
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        return textAnswer(404, head);
    }

    Answer answer;
    answer.file = fd;
    answer.omitsBody = head;
    std::uint64_t size = std::uint64_t(status.st_size);
    auto rangeField = request.field("Range");
    // Without a Range header the default ByteRange is Whole.
    ByteRange range = rangeField ? ByteRange::parse(*rangeField, size) : ByteRange();
    // Typed by the name asked for, which a symbolic link may not share.
    answer.fields = { { "Content-Type", mimeTypeForPath(*decoded) }, { "Accept-Ranges", "bytes" } };
    switch (range.kind) {
    case ByteRange::Kind::Whole:
        answer.status = 200;
        answer.length = size;
        break;
    case ByteRange::Kind::Partial:
        answer.status = 206;
        answer.offset = range.first;
        answer.length = range.length();
        answer.fields.emplace_back("Content-Range", range.contentRange(size));
        break;
    case ByteRange::Kind::Unsatisfiable:
        // The move assignment closes the descriptor already opened, since a 416 sends no file.
        answer = textAnswer(416, head);
        answer.fields.emplace_back("Content-Range", range.contentRange(size));
        return answer;
    }
    // This is the full size for 200 and the range length for 206, e.g. 500 for bytes 500-999 of
    // 1000.
    answer.fields.emplace_back("Content-Length", std::to_string(answer.length));
    return answer;
}

} // namespace platform
