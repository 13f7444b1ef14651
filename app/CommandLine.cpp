/*
 * Turns the program's arguments, without the program name, into one Command or a UsageError. The
 * first word picks the command. For "run" and "desktop-entry", splitArguments checks the rest
 * against that command's known options and requires exactly one bundle folder. parseRun and
 * parseDesktopEntry then check each option's value. Nothing here touches the file system; paths
 * are passed on as text.
 */
#include "CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

namespace {

// The whole text must be a number: trailing characters, a leading "+" or space, infinity, NaN and
// negatives are refused, while "0" and "1.5" pass.
std::optional<double> parseSeconds(const std::string& text)
{
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

// The whole text must be a decimal integer above zero, so "0", "-3" and "12px" give nothing, and
// so does a value too large for int.
std::optional<int> parsePositive(std::string_view text)
{
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value <= 0)
        return std::nullopt;
    return value;
}

/// Splits the arguments into the one positional argument and the options.
struct Arguments {
    // Every argument that does not start with "--", in the order given, including a lone "-h"
    // after the command word.
    std::vector<std::string> positional;
    // Keyed by the option name with its dashes, e.g. "--window"; each name appears at most once.
    std::map<std::string, std::string> options;
};

// Arguments before `start` are skipped, which is how the command word stays out of the positional
// list. An option takes its value either after "=" or from the next argument, whatever that
// argument looks like. For example, "--container --window" makes "--window" the container value.
std::variant<Arguments, UsageError> splitArguments(const std::vector<std::string>& arguments, size_t start,
    const std::vector<std::string>& known, const std::string& command)
{
    Arguments result;
    for (size_t i = start; i < arguments.size(); ++i) {
        const auto& argument = arguments[i];
        if (!argument.starts_with("--")) {
            result.positional.push_back(argument);
            continue;
        }
        auto equals = argument.find('=');
        std::string name = argument.substr(0, equals);
        // Only the part before "=" is compared, so "--window=1x1" is checked as "--window"; a bare
        // "--" is unknown and refused.
        if (std::find(known.begin(), known.end(), name) == known.end())
            return UsageError { "unknown option '" + name + "' for '" + command + "'" };
        if (result.options.count(name))
            return UsageError { "option '" + name + "' given twice" };
        // "--name=" stores an empty value here; the command's own parser refuses it later.
        if (equals != std::string::npos)
            result.options[name] = argument.substr(equals + 1);
        else if (i + 1 < arguments.size())
            result.options[name] = arguments[++i];
        else if (name == "--open-url")
            continue;
        else
            return UsageError { "option '" + name + "' needs a value" };
    }
    // Zero or several folders are both refused, so a stray word after the folder is an error.
    if (result.positional.size() != 1)
        return UsageError { "'" + command + "' takes one bundle folder" };
    return result;
}

std::variant<Command, UsageError> parseRun(const std::vector<std::string>& arguments)
{
    auto split = splitArguments(arguments, 1,
        { "--container", "--open-url", "--quit-after", "--screenshot", "--window" }, "run");
    if (auto* error = std::get_if<UsageError>(&split))
        return *error;
    auto& [positional, options] = std::get<Arguments>(split);
    RunOptions run;
    run.bundlePath = positional[0];
    if (options.count("--container"))
        run.containerPath = options["--container"];
    if (options.count("--open-url"))
        run.openURL = options["--open-url"];
    if (options.count("--screenshot"))
        run.screenshotPath = options["--screenshot"];
    // A value that does not parse makes the whole command a usage error, quoting the text given.
    if (options.count("--quit-after")) {
        run.quitAfterSeconds = parseSeconds(options["--quit-after"]);
        if (!run.quitAfterSeconds)
            return UsageError { "--quit-after needs a number of seconds, not '" + options["--quit-after"] + "'" };
    }
    if (options.count("--window")) {
        run.windowSize = parseWindowSize(options["--window"]);
        if (!run.windowSize)
            return UsageError { "--window needs WIDTHxHEIGHT, not '" + options["--window"] + "'" };
    }
    // Runs after the number and size checks, so "--window=" reports the WIDTHxHEIGHT message
    // rather than this one.
    for (const auto* name : { "--container", "--screenshot", "--open-url" }) {
        if (options.count(name) && options[name].empty())
            return UsageError { std::string(name) + " needs a value" };
    }
    return Command { std::move(run) };
}

std::variant<Command, UsageError> parseDesktopEntry(const std::vector<std::string>& arguments)
{
    auto split = splitArguments(arguments, 1, { "--output" }, "desktop-entry");
    if (auto* error = std::get_if<UsageError>(&split))
        return *error;
    auto& [positional, options] = std::get<Arguments>(split);
    DesktopEntryOptions entry { positional[0], std::nullopt };
    if (options.count("--output")) {
        if (options["--output"].empty())
            return UsageError { "--output needs a value" };
        entry.outputPath = options["--output"];
    }
    return Command { std::move(entry) };
}

} // namespace

// Splits at the first lowercase "x" only; both sides must be positive integers. For example,
// "390x844" gives 390 by 844, while "390X844", "x844" and "390x844x2" give nothing.
std::optional<platform::Size> parseWindowSize(const std::string& text)
{
    auto separator = text.find('x');
    if (separator == std::string::npos)
        return std::nullopt;
    auto width = parsePositive(std::string_view(text).substr(0, separator));
    auto height = parsePositive(std::string_view(text).substr(separator + 1));
    if (!width || !height)
        return std::nullopt;
    return platform::Size { double(*width), double(*height) };
}

std::variant<Command, UsageError> parseCommandLine(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return UsageError { "no command given" };
    const auto& command = arguments[0];
    // These spellings count only as the first word; after "run" they are unknown options or a
    // positional argument.
    if (command == "--help" || command == "-h" || command == "help")
        return Command { HelpRequest {} };
    if (command == "--version")
        return Command { VersionRequest {} };
    if (command == "run")
        return parseRun(arguments);
    if (command == "desktop-entry")
        return parseDesktopEntry(arguments);
    return UsageError { "unknown command '" + command + "'" };
}

// Printed after every usage error and for the help request; its defaults describe behaviour
// implemented outside this parser.
std::string usageText()
{
    return "Usage:\n"
           "  ambrel run BUNDLE [--container DIR] [--open-url URL] [--quit-after SECONDS]\n"
           "                    [--screenshot FILE] [--window WIDTHxHEIGHT]\n"
           "      Runs the web app in the bundle folder (Info.plist, config.xml, www/).\n"
           "      --container DIR      keep the app's data in DIR instead of\n"
           "                           $XDG_DATA_HOME/<CFBundleIdentifier>\n"
           "      --open-url URL       open the URL in the app (handed to the running\n"
           "                           instance when there is one)\n"
           "      --quit-after SECONDS quit this long after the first page has loaded\n"
           "      --screenshot FILE    save a PNG of the page one second after the first\n"
           "                           page load (or when quitting, if that is sooner)\n"
           "      --window WxH         window size (default: a phone's, by orientation)\n"
           "  ambrel desktop-entry BUNDLE [--output FILE]\n"
           "      Writes a desktop entry that starts the app and handles its URL schemes\n"
           "      (default: ~/.local/share/applications/<CFBundleIdentifier>.desktop).\n"
           "  ambrel --help | --version\n";
}
