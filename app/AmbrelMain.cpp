/*
 * Program entry: tunes the allocator, parses the command line and dispatches the chosen command.
 * Usage errors print to standard error with the usage text and exit 2. Help and version print to
 * standard output and exit 0. Desktop-entry writing gets the program's own absolute path, and a
 * run gets its options.
 */
#include "AmbrelMain.h"

#include <filesystem>
#include <iostream>
#include <variant>

#include "CommandLine.h"
#include "Platform/AllocatorTuning.h"
#include "RunCommand.h"

namespace {

// Prefers the link /proc/self/exe. If that cannot be read, argv0 is made absolute against the
// current directory and normalized, which may name a symlink or the wrong file when argv0 was
// found through PATH.
std::string programPath(const char* argv0)
{
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::absolute(argv0).lexically_normal().string() : path.string();
}

} // namespace

int ambrelMain(int argc, char** argv)
{
    // Done before parsing or running anything, so every later allocation sees the setting.
    platform::tuneAllocatorForLargeBuffers();
    auto parsed = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (auto* error = std::get_if<UsageError>(&parsed)) {
        std::cerr << "ambrel: " << error->message << "\n\n" << usageText();
        return 2;
    }
    auto& command = std::get<Command>(parsed);
    if (std::holds_alternative<HelpRequest>(command)) {
        std::cout << usageText();
        return 0;
    }
    if (std::holds_alternative<VersionRequest>(command)) {
        std::cout << "ambrel " AMBREL_VERSION "\n";
        return 0;
    }
    if (auto* entry = std::get_if<DesktopEntryOptions>(&command))
        return writeDesktopEntry(*entry, programPath(argv[0]));
    return runApp(std::get<RunOptions>(command));
}
