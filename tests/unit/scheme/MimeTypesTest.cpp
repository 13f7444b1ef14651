/*
 * Checks extension-to-MIME lookups. platform::mimeTypeForExtension answers from a type database in
 * any letter case and gives nothing for unknown or empty extensions. AMBURLSchemeHandler adds its
 * own fallbacks and a fixed set of media extensions.
 */
#include <gtest/gtest.h>

#include "AMBURLSchemeHandler.h"
#include "Platform/MimeTypes.h"

TEST(MimeTypesTest, AnswersTheDatabaseTypeInAnyLetterCase)
{
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        { "html", "text/html" },
        { "HTML", "text/html" },
        { "css", "text/css" },
        { "mp4", "video/mp4" },
        { "Mp4", "video/mp4" },
        { "png", "image/png" },
        // "*.C" is C++ source to the database; extensions here ignore case.
        { "C", "text/x-csrc" },
        { "zzqq", std::nullopt },
        { "bin", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& [extension, type] : cases) {
        SCOPED_TRACE(extension);
        EXPECT_EQ(platform::mimeTypeForExtension(extension), type);
    }
}

TEST(MimeTypesTest, HandlerFallsBackToHTMLAndOctetStream)
{
    // An empty extension, as for a route without a file name, is served as HTML, and any unknown
    // one falls back to a generic binary type.
    EXPECT_EQ(AMBURLSchemeHandler::getMimeType(""), "text/html");
    EXPECT_EQ(AMBURLSchemeHandler::getMimeType("zzqq"), "application/octet-stream");
    EXPECT_EQ(AMBURLSchemeHandler::getMimeType("MP3"), "audio/mpeg");
}

TEST(MimeTypesTest, MediaExtensionsIgnoreCase)
{
    for (const char* media : { "m4v", "MOV", "mp4", "aac", "ac3", "aiff", "au", "FLAC", "m4a", "mp3", "wav" })
        EXPECT_TRUE(AMBURLSchemeHandler::isMediaExtension(media)) << media;
    // Matching is on the whole extension, so "mp" and "mp44" are not media, and neither are
    // formats outside the set such as "ogg" and "webm".
    for (const char* other : { "", "html", "ogg", "webm", "mp", "mp44" })
        EXPECT_FALSE(AMBURLSchemeHandler::isMediaExtension(other)) << other;
}
