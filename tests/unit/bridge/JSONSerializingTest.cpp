/*
 * Checks the JSON helpers, which log failures and return an empty result instead of throwing, and
 * the first-in-first-out helpers over a `std::deque`.
 */
#include <gtest/gtest.h>

#include "AMBJSONSerializing.h"
#include "AMBQueueAdditions.h"
#include "Platform/Log.h"

using platform::Value;

// Arrays are written compactly and dictionaries are pretty-printed with two-space indentation.
TEST(JSONSerializing, ArraysCompactDictionariesPretty)
{
    EXPECT_EQ(amb_JSONString(Value::array({ 1, Value { { "a", "b" } } })), R"([1,{"a":"b"}])");
    EXPECT_EQ(amb_JSONString(Value { { "a", 1 } }), "{\n  \"a\": 1\n}");
}

// Binary data has no JSON form, so serializing fails and logs the dictionary-specific line.
TEST(JSONSerializing, DataInADictionaryFailsWithItsOwnLogLine)
{
    platform::LogCapture log;
    EXPECT_FALSE(amb_JSONString(Value { { "a", platform::makeData({ 1 }) } }));
    EXPECT_EQ(log.count("NSDictionary JSONString error: "), 1u);
}

// `amb_JSONObject` needs an array or object at the top, while `amb_JSONFragment` also takes
// scalars. Of the three failures, only the object parse appends the whole input text after
// `Malformed Data:`.
TEST(JSONSerializing, ParsingObjectsAndFragments)
{
    EXPECT_EQ(amb_JSONObject(R"([["id","S","a",[]]])"), Value::parse(R"([["id","S","a",[]]])"));
    EXPECT_EQ(amb_JSONFragment("\"text\""), Value("text"));
    EXPECT_EQ(amb_JSONFragment("true"), Value(true));

    platform::LogCapture log;
    EXPECT_FALSE(amb_JSONObject("[1,"));
    EXPECT_FALSE(amb_JSONObject("42")) << "a bare scalar is not an object";
    EXPECT_FALSE(amb_JSONFragment("{"));
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("NSString JSONObject error: ", 0), 0u);
    EXPECT_NE(lines[0].find(", Malformed Data: [1,"), std::string::npos) << "the whole text is logged";
    EXPECT_EQ(lines[2].find("Malformed Data"), std::string::npos);
}

// On an empty queue, head and dequeue give an empty result rather than failing.
TEST(QueueAdditions, FirstInFirstOut)
{
    std::deque<int> queue;
    EXPECT_FALSE(amb_dequeue(queue));
    EXPECT_FALSE(amb_queueHead(queue));
    amb_enqueue(queue, 1);
    amb_enqueue(queue, 2);
    EXPECT_EQ(amb_queueHead(queue), 1);
    EXPECT_EQ(queue.size(), 2u);
    EXPECT_EQ(amb_dequeue(queue), 1);
    EXPECT_EQ(amb_pop(queue), 2);
    EXPECT_TRUE(queue.empty());
}
