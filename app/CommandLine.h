#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Platform/Geometry.h"

/// `ambrel run BUNDLE [options]`.
struct RunOptions {
    std::string bundlePath;
    /// The app's data folder instead of the one under the XDG data directory.
    std::optional<std::string> containerPath;
    std::optional<std::string> openURL;
    /// Quit this long after the first page load.
    std::optional<double> quitAfterSeconds;
    /// Save a PNG of the web view once the first page has settled.
    std::optional<std::string> screenshotPath;
    std::optional<platform::Size> windowSize;
};

/// `ambrel desktop-entry BUNDLE [--output FILE]`.
struct DesktopEntryOptions {
    std::string bundlePath;
    std::optional<std::string> outputPath;
};

struct HelpRequest { };
struct VersionRequest { };

using Command = std::variant<RunOptions, DesktopEntryOptions, HelpRequest, VersionRequest>;

/// What is wrong with the command line, for a line on standard error.
struct UsageError {
    std::string message;
};

/// Parses the arguments after the program name. Options take their value as
/// the next argument or after "=" (--window=360x640). A bare --open-url as
/// the last argument means no URL: it is what a desktop launcher leaves of
/// "--open-url %u" when it starts the app without one.
std::variant<Command, UsageError> parseCommandLine(const std::vector<std::string>& arguments);

/// "WIDTHxHEIGHT" with positive whole numbers.
std::optional<platform::Size> parseWindowSize(const std::string& text);

std::string usageText();
