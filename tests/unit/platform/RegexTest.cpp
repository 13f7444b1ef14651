/*
 * Tests the Regex wrapper: anchored whole-string versus unanchored search, the case-insensitive
 * option, and treating non-ASCII bytes as outside ASCII classes. A pattern that does not compile
 * must return an empty result and fill the error string.
 */
#include <gtest/gtest.h>

#include "Platform/Regex.h"

using platform::Regex;

TEST(Regex, WholeStringSearchAndCase)
{
    auto host = Regex::compile("ab+c", { .caseInsensitive = true });
    ASSERT_TRUE(host);
    EXPECT_TRUE(host->matchesWhole("ABBC"));
    EXPECT_FALSE(host->matchesWhole("xabc")) << "whole-string matching is anchored at both ends";
    EXPECT_FALSE(host->matchesWhole("abcx"));
    EXPECT_TRUE(host->search("xxabcxx"));

    auto exact = Regex::compile("abc");
    EXPECT_FALSE(exact->matchesWhole("ABC"));
}

TEST(Regex, BytesAboveAsciiNeverMatchAsciiClassesAndBadPatternsReport)
{
    auto unsafe = Regex::compile("[^A-Za-z0-9._-]");
    // Each byte above 0x7F counts as outside the ASCII-only class, whether or not it forms valid
    // UTF-8.
    EXPECT_TRUE(unsafe->search("caf\xc3\xa9"));
    EXPECT_TRUE(unsafe->search("\xff\xfe")) << "invalid UTF-8 is still examined";
    EXPECT_FALSE(unsafe->search("Az09._-"));

    std::string error;
    // The unbalanced parenthesis fails to compile. Passing &error asks for the message.
    EXPECT_FALSE(Regex::compile("(", {}, &error));
    EXPECT_FALSE(error.empty());
}
