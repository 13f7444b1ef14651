/*
 * Checks what AMBURLSchemeHandler answers for paths in the web folder. The root and extensionless
 * routes get the start page, and files are typed by their extension. Missing files, folders,
 * another scheme and any path that decodes to a place outside the folder get 404. Absolute files
 * are served behind the _app_file_ prefix, and media honours single byte ranges. Each case goes
 * through the fixture's get, so out-of-order callbacks fail it too.
 */
#include "SchemeTestSupport.h"

using platform::headless::HeadlessSchemeTask;

namespace {

struct ServeCase {
    // Compared with the response URL's absoluteString, so it must be written exactly as the
    // request was.
    std::string url;
    /// Nothing for a plain (non-HTTP) response.
    std::optional<int> status;
    std::string mimeType;
    std::string body;
};

} // namespace

class URLSchemeHandlerTest : public SchemeFixture { };

TEST_F(URLSchemeHandlerTest, ServesTheWebFolder)
{
    const std::string movie(4321, 'm');
    // A folder whose name has an unknown extension, so both the folder request and the file inside
    // it test how extensions are read.
    bundle.write("www/assets.zzqq/profile.css", "p{}");
    // Upper-case name and extension: type lookup and media detection must both ignore case.
    bundle.write("www/MOVIE.MP4", movie);
    bundle.write("www/data.zzqq", "raw");
    // A real folder literally named "%2e%2e", which only a double-encoded request can reach.
    bundle.write("www/%2e%2e/secret.txt", "inside, literally named");
    bundle.write("www/empty.css", "");
    const std::string start = "<h1>start</h1>";

    // Query and fragment are not part of the file name. A 404 still carries the type guessed from
    // the extension and an empty body. Media files answer as plain responses with a length instead
    // of a status.
    const ServeCase cases[] = {
        { "app://localhost", 200, "text/html", start },
        { "app://localhost/", 200, "text/html", start },
        { "app://localhost/settings/profile", 200, "text/html", start },
        { "app://localhost/index.html?x=1#y", 200, "text/html", start },
        { "app://localhost/assets.zzqq/profile.css", 200, "text/css", "p{}" },
        { "app://localhost/MOVIE.MP4", std::nullopt, "video/mp4", movie },
        { "app://localhost/data.zzqq", 200, "application/octet-stream", "raw" },
        { "app://localhost/empty.css", 200, "text/css", "" },
        { "app://localhost/missing.css", 404, "text/css", "" },
        { "app://localhost/missing.mp4", 404, "video/mp4", "" },
        // A folder is not a file.
        { "app://localhost/assets.zzqq", 404, "application/octet-stream", "" },
        // Another scheme the handler is registered for reads nothing.
        { "other://localhost/index.html", 404, "text/html", "" },
        // Percent-decoded paths stay inside the web folder.
        { "app://localhost/%2e%2e/secret.txt", 404, "text/plain", "" },
        { "app://localhost/..%2fsecret.txt", 404, "text/plain", "" },
        { "app://localhost/assets.zzqq/..%2f..%2fsecret.txt", 404, "text/plain", "" },
        { "app://localhost/../secret.txt", 404, "text/plain", "" },
        { "app://localhost/index.html%00.png", 404, "image/png", "" },
        { "app://localhost/assets.zzqq/%2e%2e/index.html", 200, "text/html", start },
        // Decoded once only: a double-encoded ".." is a plain name.
        { "app://localhost/%252e%252e/secret.txt", 200, "text/plain", "inside, literally named" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto task = get(c.url);
        ASSERT_TRUE(task->response());
        const auto& response = *task->response();
        EXPECT_TRUE(task->isFinished());
        // The response keeps the request's URL exactly, query and fragment included.
        EXPECT_EQ(response.url.absoluteString(), c.url);
        EXPECT_EQ(response.mimeType, c.mimeType);
        EXPECT_EQ(response.statusCode, c.status);
        // HTTP-style answers carry only the two fixed headers; plain media answers are checked by
        // their expected length instead.
        if (c.status)
            EXPECT_EQ(response.headerFields, plainHeaders(c.mimeType));
        else
            EXPECT_EQ(response.expectedContentLength, std::int64_t(c.body.size()));
        // No text encoding is named, whatever the type.
        EXPECT_FALSE(response.textEncodingName);
        EXPECT_EQ(task->body(), c.body);
    }
}

TEST_F(URLSchemeHandlerTest, AppFilePrefixServesAbsolutePaths)
{
    TemporaryFolder elsewhere;
    std::string path = elsewhere.write("notes/a.txt", "from elsewhere");

    // The path is absolute, so the URL reads ".../_app_file_/..." with the path's own leading
    // slash.
    auto task = get("app://localhost/_app_file_" + path);
    ASSERT_TRUE(task->response());
    EXPECT_EQ(task->response()->statusCode, 200);
    EXPECT_EQ(task->body(), "from elsewhere");

    // Only absolute paths, and only regular files.
    for (const char* url : { "app://localhost/_app_file_tmp/a.txt", "app://localhost/_app_file_/dev/zero" }) {
        auto refused = get(url);
        ASSERT_TRUE(refused->response()) << url;
        EXPECT_EQ(refused->response()->statusCode, 404) << url;
    }
}

TEST_F(URLSchemeHandlerTest, StartPageQueryIsNotPartOfTheFileName)
{
    // A start page given with a query and a fragment must still open index.html, so that suffix is
    // dropped before the file is read.
    controller->setStartPage("index.html?from=app#top");
    auto task = get("app://localhost/some/route");
    EXPECT_EQ(task->response()->statusCode, 200);
    EXPECT_EQ(task->body(), "<h1>start</h1>");
}

TEST_F(URLSchemeHandlerTest, MediaHonoursASingleByteRange)
{
    std::string clip;
    for (int i = 0; i < 1000; ++i)
        clip += char('a' + i % 26);
    bundle.write("www/clip.mp4", clip);
    bundle.write("www/page.txt", clip);

    struct RangeCase {
        std::string url;
        std::string range;
        std::optional<int> status;
        HeaderFields extraHeaders;
        std::string body;
    };
    const RangeCase cases[] = {
        { "clip.mp4", "bytes=0-99", 206,
            { { "Content-Range", "bytes 0-99/1000" }, { "Content-Length", "100" }, { "Accept-Ranges", "bytes" } },
            clip.substr(0, 100) },
        { "clip.mp4", "bytes=-10", 206,
            { { "Content-Range", "bytes 990-999/1000" }, { "Content-Length", "10" }, { "Accept-Ranges", "bytes" } },
            clip.substr(990) },
        { "clip.mp4", "bytes=500-", 206,
            { { "Content-Range", "bytes 500-999/1000" }, { "Content-Length", "500" }, { "Accept-Ranges", "bytes" } },
            clip.substr(500) },
        { "clip.mp4", "bytes=1000-", 416, { { "Content-Range", "bytes */1000" } }, "" },
        // Ranges the server does not take get the whole file, as without one.
        { "clip.mp4", "bytes=0-1,5-6", std::nullopt, {}, clip },
        { "page.txt", "bytes=0-99", 200, {}, clip },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url + " " + c.range);
        auto task = get("app://localhost/" + c.url, { { "range", c.range } });
        ASSERT_TRUE(task->response());
        const auto& response = *task->response();
        EXPECT_TRUE(task->isFinished());
        EXPECT_EQ(response.statusCode, c.status);
        if (c.status) {
            HeaderFields expected = plainHeaders(response.mimeType);
            // insert adds the range headers alongside the two fixed ones, which have different
            // keys.
            expected.insert(c.extraHeaders.begin(), c.extraHeaders.end());
            EXPECT_EQ(response.headerFields, expected);
        }
        EXPECT_EQ(task->body(), c.body);
    }
}
