/*
 * Tests parseCommandLine, which turns the argument list into one kind of command or a usage error
 * carrying a message. The parse helper forwards the arguments. parseRun records a failure with the
 * error's message when the result is not a run command, then returns the run options.
 */
#include <gtest/gtest.h>

#include "CommandLine.h"

namespace {

std::variant<Command, UsageError> parse(std::vector<std::string> arguments)
{
    return parseCommandLine(arguments);
}

RunOptions parseRun(std::vector<std::string> arguments)
{
    auto parsed = parse(std::move(arguments));
    // The message is only built when the check fails, when parsed does hold a UsageError; the
    // std::get calls below then throw.
    EXPECT_TRUE(std::holds_alternative<Command>(parsed)) << std::get<UsageError>(parsed).message;
    EXPECT_TRUE(std::holds_alternative<RunOptions>(std::get<Command>(parsed)));
    return std::get<RunOptions>(std::get<Command>(parsed));
}

} // namespace

TEST(CommandLine, RunTakesEveryOptionInEitherForm)
{
    // Options may come before or after the bundle, as "--name value" or "--name=value". A value
    // may itself contain '=' and '?', as the open URL does.
    auto run = parseRun({ "run", "--container", "/tmp/c", "bundle", "--open-url=myapp://x?a=b", "--quit-after", "2.5",
        "--screenshot=shot.png", "--window", "360x640" });
    EXPECT_EQ(run.bundlePath, "bundle");
    EXPECT_EQ(run.containerPath, "/tmp/c");
    EXPECT_EQ(run.openURL, "myapp://x?a=b");
    EXPECT_EQ(run.quitAfterSeconds, 2.5);
    EXPECT_EQ(run.screenshotPath, "shot.png");
    EXPECT_EQ(run.windowSize, (platform::Size { 360, 640 }));

    auto bare = parseRun({ "run", "bundle" });
    EXPECT_EQ(bare.bundlePath, "bundle");
    EXPECT_FALSE(bare.containerPath || bare.openURL || bare.quitAfterSeconds || bare.screenshotPath || bare.windowSize);
    // A quit delay of zero is valid and kept as 0.0, not treated as absent.
    EXPECT_EQ(parseRun({ "run", "b", "--quit-after", "0" }).quitAfterSeconds, 0.0);
}

TEST(CommandLine, ABareOpenURLAtTheEndMeansNone)
{
    // What a launcher leaves of "--open-url %u" when there is no URL.
    auto run = parseRun({ "run", "/apps/hello", "--open-url" });
    EXPECT_EQ(run.bundlePath, "/apps/hello");
    // A trailing --open-url with no value gives no URL instead of an error.
    EXPECT_EQ(run.openURL, std::nullopt);
}

TEST(CommandLine, OtherCommands)
{
    EXPECT_TRUE(std::holds_alternative<HelpRequest>(std::get<Command>(parse({ "--help" }))));
    EXPECT_TRUE(std::holds_alternative<VersionRequest>(std::get<Command>(parse({ "--version" }))));
    // desktop-entry takes one bundle folder and an optional --output path.
    auto entry = std::get<DesktopEntryOptions>(std::get<Command>(parse({ "desktop-entry", "b", "--output", "x.desktop" })));
    EXPECT_EQ(entry.bundlePath, "b");
    EXPECT_EQ(entry.outputPath, "x.desktop");
    EXPECT_EQ(std::get<DesktopEntryOptions>(std::get<Command>(parse({ "desktop-entry", "b" }))).outputPath, std::nullopt);
}

TEST(CommandLine, UsageErrors)
{
    // Each message must contain the expected part. The cases cover missing or unknown commands,
    // wrong bundle counts and options that belong to the other command. They also cover empty or
    // repeated values, quit delays that are not a plain non-negative number, and window sizes that
    // are not two positive integers joined by "x".
    struct Case {
        std::vector<std::string> arguments;
        std::string messagePart;
    } cases[] = {
        { {}, "no command" },
        { { "launch", "b" }, "unknown command 'launch'" },
        { { "run" }, "one bundle folder" },
        { { "run", "a", "b" }, "one bundle folder" },
        { { "run", "b", "--output", "x" }, "unknown option '--output'" },
        { { "desktop-entry", "b", "--window", "1x1" }, "unknown option '--window'" },
        { { "run", "b", "--container" }, "'--container' needs a value" },
        { { "run", "b", "--container=" }, "--container needs a value" },
        { { "run", "b", "--window", "1x1", "--window", "2x2" }, "given twice" },
        { { "run", "b", "--quit-after", "soon" }, "--quit-after needs a number" },
        { { "run", "b", "--quit-after", "-1" }, "--quit-after needs a number" },
        { { "run", "b", "--quit-after", "2s" }, "--quit-after needs a number" },
        { { "run", "b", "--window", "360" }, "--window needs WIDTHxHEIGHT" },
        { { "run", "b", "--window", "0x640" }, "--window needs WIDTHxHEIGHT" },
        { { "run", "b", "--window", "360x640x2" }, "--window needs WIDTHxHEIGHT" },
        { { "run", "b", "--window", "-360x640" }, "--window needs WIDTHxHEIGHT" },
    };
    for (const auto& c : cases) {
        auto parsed = parse(c.arguments);
        // ASSERT stops at the first case that parses, because std::get on the error below would
        // throw.
        ASSERT_TRUE(std::holds_alternative<UsageError>(parsed)) << testing::PrintToString(c.arguments);
        EXPECT_NE(std::get<UsageError>(parsed).message.find(c.messagePart), std::string::npos)
            << std::get<UsageError>(parsed).message;
    }
}
