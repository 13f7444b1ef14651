#include "AmbrelMain.h"

#include <malloc.h>

#include <filesystem>
#include <iostream>
#include <variant>

#include "CommandLine.h"
#include "RunCommand.h"

namespace {

void tuneMemoryAllocator()
{
    // Plugins build large buffers (file reads, Base64 text) on worker
    // threads. With glibc's defaults each thread gets its own arena, and
    // freed blocks above the dynamic mmap threshold go back to the kernel, so
    // every later read of that size faults its pages in again. One arena,
    // blocks up to 64 MiB kept in the heap, and trimming only past 256 MiB
    // keep those pages for reuse.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
}

std::string programPath(const char* argv0)
{
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::absolute(argv0).lexically_normal().string() : path.string();
}

} // namespace

int ambrelMain(int argc, char** argv)
{
    tuneMemoryAllocator();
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
