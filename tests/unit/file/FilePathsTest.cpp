/*
 * Table tests for the string-only path helpers: normalisation, joining, last component, extension,
 * query stripping, and the inside check that keeps a folder from being copied into itself. None of
 * them touches the file system.
 */
#include <gtest/gtest.h>

#include "AMBFilePaths.h"

namespace {

TEST(FilePathsTest, NormalisationResolvesParentComponents)
{
    // Each ".." removes the component before it, and a ".." with nothing left to remove is
    // dropped. So "../../x" stays relative as "x", and "/.." stays "/". "." components are kept,
    // repeated slashes collapse, and a trailing slash survives.
    struct Case {
        const char* path;
        const char* normalized;
    } cases[] = {
        { "a/b/../../c", "c" },
        { "/a/b/../../c", "/c" },
        { "../../x", "x" },
        { "/../../x", "/x" },
        { "/a/b/..", "/a" },
        { "/a/../../b/../c/d", "/c/d" },
        { "/a/./b", "/a/./b" },
        { "a//b/", "a/b/" },
        { "/..", "/" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(AMBNormalizePath(c.path), c.normalized) << c.path;
}

TEST(FilePathsTest, JoiningKeepsTheComponentRelative)
{
    // A leading slash on the component does not make it absolute; it is still joined under base.
    // An empty base gives the component alone, and a trailing slash is dropped from the result
    // unless the result is just "/".
    struct Case {
        const char* base;
        const char* component;
        const char* joined;
    } cases[] = {
        { "", "a.txt", "a.txt" },
        { "/dir", "a.txt", "/dir/a.txt" },
        { "/dir", "/a.txt", "/dir/a.txt" },
        { "/dir/", "sub//x/", "/dir/sub/x" },
        { "/", "", "/" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(AMBPathByAppendingPathComponent(c.base, c.component), c.joined) << c.base << " + " << c.component;
}

TEST(FilePathsTest, LastComponentAndExtension)
{
    EXPECT_EQ(AMBLastPathComponent(""), "");
    EXPECT_EQ(AMBLastPathComponent("/"), "/");
    EXPECT_EQ(AMBLastPathComponent("/a/b.txt"), "b.txt");
    EXPECT_EQ(AMBLastPathComponent("/a/dir/"), "dir");
    // Only the text after the last dot of the last component counts. A dot-file such as ".profile"
    // has no extension, and a dot in a parent folder name is ignored.
    EXPECT_EQ(AMBPathExtension("/a/b.tar.gz"), "gz");
    EXPECT_EQ(AMBPathExtension("/a/.profile"), "");
    EXPECT_EQ(AMBPathExtension("/a.d/b"), "");
    // Stripping cuts at the first "?", so any later question marks go too.
    EXPECT_EQ(AMBStripQueryParametersFromPath("/a.txt?x=1?y"), "/a.txt");
}

TEST(FilePathsTest, OnlyDestinationsBelowTheSourceAreInsideIt)
{
    // Inside means strictly below, on whole components. Siblings that share a prefix ("a-backup",
    // "ab") are outside, a path that merely contains "a" deeper down is outside, and the source is
    // not inside itself.
    struct Case {
        const char* source;
        const char* destination;
        bool inside;
    } cases[] = {
        { "/r/a", "/r/a/b", true },
        { "/r/a", "/r/a/b/c", true },
        { "/r/a", "/r/a-backup", false },
        { "/r/a", "/r/ab/c", false },
        { "/r/a", "/r/b/a", false },
        { "/r/a", "/r/a", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(AMBPathIsInside(c.source, c.destination), c.inside) << c.source << " -> " << c.destination;
}

} // namespace
