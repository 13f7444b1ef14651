/*
 * Tests HTTPRequestHead, which parses the text of an HTTP request head into method, target,
 * version and fields, and endOfHead, which finds where the head ends in the bytes received so far.
 * Parsing accepts CRLF or bare LF line endings and rejects any malformed line.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/HTTPRequestHead.h"

using platform::HTTPRequestHead;

TEST(HTTPRequestHeadTest, ReadsRequestLineAndFields)
{
    // Field names match in any case, values are trimmed of spaces and tabs on both sides, an empty
    // value is present as "", and an absent field gives an empty optional.
    auto head = HTTPRequestHead::parse("GET /a%20b/c.webm?x=1 HTTP/1.1\r\nHost: 127.0.0.1:8\r\nrange:  bytes=0-1 \t\r\nX-Empty:\r\n");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->method, "GET");
    EXPECT_EQ(head->target, "/a%20b/c.webm?x=1");
    EXPECT_EQ(head->version, "HTTP/1.1");
    EXPECT_EQ(head->field("RANGE"), "bytes=0-1");
    EXPECT_EQ(head->field("host"), "127.0.0.1:8") << "a colon inside the value belongs to it";
    EXPECT_EQ(head->field("x-empty"), "");
    EXPECT_FALSE(head->field("Accept"));

    // Bare LF endings parse too, and a repeated field yields its first value.
    auto bareLines = HTTPRequestHead::parse("HEAD / HTTP/1.0\nA: 1\nA: 2\n");
    ASSERT_TRUE(bareLines);
    EXPECT_EQ(bareLines->version, "HTTP/1.0");
    EXPECT_EQ(bareLines->field("a"), "1") << "the first of repeated fields";
}

TEST(HTTPRequestHeadTest, RefusesMalformedHeads)
{
    // Rejected: a missing part, any version other than upper-case HTTP/1.0 or HTTP/1.1, a space or
    // control byte in the target, a bad method character, a field line without a colon, a name
    // containing a space, an empty name, a folded continuation line, and a control byte in a
    // value.
    for (const char* text : {
             "",
             "GET\r\n",
             "GET /\r\n",
             "GET / HTTP/2\r\n",
             "GET / http/1.1\r\n",
             "GET /a b HTTP/1.1\r\n",
             "GET  HTTP/1.1\r\n",
             "G(T / HTTP/1.1\r\n",
             "GET /\x01 HTTP/1.1\r\n",
             "GET / HTTP/1.1\r\nNoColon\r\n",
             "GET / HTTP/1.1\r\nBad Name: x\r\n",
             "GET / HTTP/1.1\r\n: no name\r\n",
             "GET / HTTP/1.1\r\nA: 1\r\n folded\r\n",
             "GET / HTTP/1.1\r\nA: x\x01y\r\n",
         })
        EXPECT_FALSE(HTTPRequestHead::parse(text)) << text;
}

TEST(HTTPRequestHeadTest, FindsTheEndOfTheHead)
{
    struct Case {
        std::string received;
        size_t end;
    };
    // The end is the offset just past the blank line. With CRLF, 14 + 2 + 6 + 2 = 24. With bare
    // LF, 14 + 1 + 1 = 16. With CRLF followed by LF, 14 + 2 + 1 = 17. A head without its blank
    // line gives npos.
    const Case cases[] = {
        { "GET / HTTP/1.1\r\nA: 1\r\n\r\nbody", 24 },
        { "GET / HTTP/1.1\n\nrest", 16 },
        { "GET / HTTP/1.1\r\n\n", 17 },
        { "GET / HTTP/1.1\r\nA: 1\r\n", std::string::npos },
        { "GET / HTTP/1.1\r\n\r", std::string::npos },
        { "", std::string::npos },
    };
    for (const auto& c : cases)
        EXPECT_EQ(HTTPRequestHead::endOfHead(c.received), c.end) << c.received;
}
