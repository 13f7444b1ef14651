/*
 * Checks `AMBInvokedUrlCommand`: building it from a command array, refusing malformed arrays,
 * decoding binary arguments, and the typed argument accessors with their fallbacks.
 */
#include <gtest/gtest.h>

#include "AMBInvokedUrlCommand.h"
#include "Platform/Log.h"

using platform::Value;
using platform::ValueKind;

namespace {
// The record the page sends for binary data: the `AMBType` marker plus Base64 text.
Value arrayBufferRecord(const char* base64)
{
    return Value { { "AMBType", "ArrayBuffer" }, { "data", base64 } };
}
} // namespace

TEST(InvokedUrlCommand, BuildsFromCommandArray)
{
    auto command = AMBInvokedUrlCommand::commandFromJson(Value::parse(R"(["File1", "File", "readAsText", ["a", 2]])"));
    ASSERT_TRUE(command);
    EXPECT_EQ(command->callbackId(), "File1");
    EXPECT_EQ(command->className(), "File");
    EXPECT_EQ(command->methodName(), "readAsText");
    EXPECT_EQ(command->arguments(), Value::array({ "a", 2 }));

    // A null callback id is accepted and gives an empty `callbackId()`.
    auto nullId = AMBInvokedUrlCommand::commandFromJson(Value::parse(R"([null, "File", "x", []])"));
    ASSERT_TRUE(nullId);
    EXPECT_FALSE(nullId->callbackId());
}

TEST(InvokedUrlCommand, MalformedCommandArraysAreRejectedWithALogLine)
{
    // Refused shapes: three elements, arguments that are not an array, a fifth element, a
    // non-string id, a non-string class name, and an object instead of an array. Each must log
    // exactly one line.
    const char* malformed[] = {
        R"(["id", "File", "read"])",
        R"(["id", "File", "read", {}])",
        R"(["id", "File", "read", [], "extra"])",
        R"([1, "File", "read", []])",
        R"(["id", 2, "read", []])",
        R"({"id": 1})",
    };
    for (const char* text : malformed) {
        platform::LogCapture log;
        EXPECT_FALSE(AMBInvokedUrlCommand::commandFromJson(Value::parse(text))) << text;
        EXPECT_EQ(log.count("ERROR: Malformed command"), 1u) << text;
    }
}

// Only top-level records whose marker is exactly `ArrayBuffer` and whose `data` is valid Base64
// are decoded; `AQID` becomes bytes 1, 2, 3. Every other element is left as sent. An empty data
// string decodes to empty bytes rather than being left alone.
TEST(InvokedUrlCommand, DecodesTopLevelArrayBuffersOnly)
{
    Value arguments = Value::array({
        arrayBufferRecord("AQID"),
        Value::array({ arrayBufferRecord("AQID") }),
        Value { { "AMBType", "ArrayBuffer" } },
        Value { { "AMBType", "arraybuffer" }, { "data", "AQID" } },
        arrayBufferRecord("not base64!"),
        arrayBufferRecord(""),
    });
    AMBInvokedUrlCommand command(arguments, "id", "S", "a");
    const Value& decoded = command.arguments();
    EXPECT_EQ(platform::dataOf(decoded[0]), (platform::Bytes { 1, 2, 3 }));
    EXPECT_EQ(decoded[1], arguments[1]) << "nested records stay dictionaries";
    EXPECT_EQ(decoded[2], arguments[2]) << "no data stays a dictionary";
    EXPECT_EQ(decoded[3], arguments[3]) << "the marker is matched exactly";
    EXPECT_EQ(decoded[4], arguments[4]) << "invalid Base64 is left as sent";
    EXPECT_TRUE(platform::isData(decoded[5]));
    EXPECT_TRUE(platform::dataOf(decoded[5]).empty());
}

TEST(InvokedUrlCommand, ArgumentAccessorsFallBackToDefaults)
{
    AMBInvokedUrlCommand command(Value::array({ "text", nullptr, 5, true }), "id", "S", "a");
    // JSON null and an index at or past the count both give the fallback. When a kind is given, a
    // value of another kind gives the fallback. The one-argument form returns null for the JSON
    // null.
    struct Case {
        size_t index;
        std::optional<ValueKind> kind;
        Value expected;
    } cases[] = {
        { 0, std::nullopt, "text" },
        { 1, std::nullopt, "fallback" }, // JSON null
        { 4, std::nullopt, "fallback" }, // index equal to the count
        { 2, ValueKind::String, "fallback" },
        { 2, ValueKind::Number, 5 },
        { 3, ValueKind::Number, true }, // booleans are numbers, as on the page's side of the bridge
        { 0, ValueKind::String, "text" },
    };
    for (const auto& c : cases) {
        Value got = c.kind ? command.argumentAtIndex(c.index, "fallback", *c.kind) : command.argumentAtIndex(c.index, "fallback");
        EXPECT_EQ(got, c.expected) << c.index;
    }
    EXPECT_TRUE(command.argumentAtIndex(1).is_null());
}
