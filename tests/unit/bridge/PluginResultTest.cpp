/*
 * Checks the messages built by each `AMBPluginResult` factory, the special records for binary and
 * multipart results, serialization failure, and the status description table.
 */
#include <gtest/gtest.h>

#include "AMBPluginResult.h"
#include "Platform/Log.h"

using platform::Value;

// A status-only result serializes as `null`, and strings are escaped as JSON. 64-bit values at
// both extremes print exactly, without rounding. The error object wraps the code under `code`. No
// factory here sets `keepCallback`.
TEST(PluginResult, MessageTextForEveryFactory)
{
    const std::pair<std::shared_ptr<AMBPluginResult>, std::string> cases[] = {
        { AMBPluginResult::resultWithStatus(AMBCommandStatus_OK), "null" },
        { AMBPluginResult::resultWithStatusMessageAsString(AMBCommandStatus_OK, "a\"b\\c\nd"), R"("a\"b\\c\nd")" },
        { AMBPluginResult::resultWithStatusMessageAsBool(AMBCommandStatus_OK, true), "true" },
        { AMBPluginResult::resultWithStatusMessageAsInt(AMBCommandStatus_OK, -5), "-5" },
        { AMBPluginResult::resultWithStatusMessageAsNSInteger(AMBCommandStatus_OK, -(std::int64_t(1) << 40)), "-1099511627776" },
        { AMBPluginResult::resultWithStatusMessageAsNSUInteger(AMBCommandStatus_OK, 18446744073709551615ull), "18446744073709551615" },
        { AMBPluginResult::resultWithStatusMessageAsDouble(AMBCommandStatus_OK, 1.5), "1.5" },
        { AMBPluginResult::resultWithStatusMessageAsArray(AMBCommandStatus_OK, Value::array({ 1, "x", nullptr })), R"([1,"x",null])" },
        { AMBPluginResult::resultWithStatusMessageToErrorObject(AMBCommandStatus_ERROR, 3), R"({"code":3})" },
    };
    for (const auto& [result, text] : cases) {
        EXPECT_EQ(result->argumentsAsJSON(), text);
        EXPECT_FALSE(result->keepCallback());
    }
}

TEST(PluginResult, ArrayBufferAndMultipartRecords)
{
    // Bytes become an `ArrayBuffer` record with Base64 data; bytes 1, 2, 3 give `AQID`, and no
    // bytes give an empty string.
    auto buffer = AMBPluginResult::resultWithStatusMessageAsArrayBuffer(AMBCommandStatus_OK, { 1, 2, 3 });
    EXPECT_EQ(buffer->message(), (Value { { "AMBType", "ArrayBuffer" }, { "data", "AQID" } }));
    auto empty = AMBPluginResult::resultWithStatusMessageAsArrayBuffer(AMBCommandStatus_OK, {});
    EXPECT_EQ(empty->message()["data"], "");

    Value parts = Value::array({ platform::makeData({ 0xff }), "text", 7 });
    // Only binary parts become `ArrayBuffer` records, and strings and numbers stay as given. The
    // conversion works on a copy, so the caller's data part is still binary afterwards.
    auto multipart = AMBPluginResult::resultWithStatusMessageAsMultipart(AMBCommandStatus_OK, parts);
    EXPECT_EQ(multipart->message(), (Value { { "AMBType", "MultiPart" },
                                        { "messages", Value::array({ { { "AMBType", "ArrayBuffer" }, { "data", "/w==" } }, "text", 7 }) } }));
    EXPECT_TRUE(platform::isData(parts[0])) << "the caller's parts are left alone";
}

// The dictionary holds binary data, so it cannot be serialized. `argumentsAsJSON` returns nothing
// and logs one line with the array prefix.
TEST(PluginResult, MessageWithoutJSONFormIsLoggedAndYieldsNothing)
{
    platform::LogCapture log;
    auto result = AMBPluginResult::resultWithStatusMessageAsDictionary(AMBCommandStatus_OK,
        Value { { "raw", platform::makeData({ 1 }) } });
    EXPECT_FALSE(result->argumentsAsJSON());
    EXPECT_EQ(log.count("NSArray JSONString error: "), 1u);
}

// The table is indexed by status value.
TEST(PluginResult, StatusDescriptionsInValueOrder)
{
    const auto& messages = org_orlam_ambrel_CommandStatusMsgs();
    EXPECT_EQ(messages[AMBCommandStatus_NO_RESULT], "No result");
    EXPECT_EQ(messages[AMBCommandStatus_MALFORMED_URL_EXCEPTION], "Malformed url");
    EXPECT_EQ(messages[AMBCommandStatus_ERROR], "Error");
}
