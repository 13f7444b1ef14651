// readAsArrayBuffer of a 20 MB file through the file plugin, headless, from
// the command to the callback script text, against reading the same file and
// Base64-encoding it with OpenSSL. Also the peak of heap bytes each holds.
//
// The plugin's buffers are made on a worker thread, where glibc gives large
// blocks back to the kernel when they are freed, so each read touches fresh
// pages; the baseline reuses the main thread's. The comparison therefore runs
// twice: with the allocator as it comes, and again in a child process whose
// allocator keeps large blocks (one arena, raised mmap and trim thresholds),
// as a host could set it up at start-up.
#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <new>
#include <openssl/evp.h>
#include <random>
#include <unistd.h>

#include "AMBCommandQueue.h"
#include "AMBFileRegistration.h"
#include "AMBPluginRegistry.h"
#include "AMBViewController.h"
#include "AMBWebViewEngineProtocol.h"
#include "BenchSupport.h"
#include "CountingEngine.h"
#include "Platform/AllocatorTuning.h"
#include "Platform/AppContainer.h"
#include "Platform/MainLoop.h"

// Every heap allocation of the process is counted, so that the peak a
// contender reaches above where it started can be read off.
namespace {
std::atomic<size_t> s_heapBytes { 0 };
std::atomic<size_t> s_heapPeak { 0 };

void* countedAllocation(size_t size)
{
    void* memory = std::malloc(size ? size : 1);
    if (!memory)
        throw std::bad_alloc();
    size_t now = s_heapBytes += malloc_usable_size(memory);
    size_t peak = s_heapPeak.load();
    while (now > peak && !s_heapPeak.compare_exchange_weak(peak, now)) { }
    return memory;
}

void countedRelease(void* memory)
{
    if (!memory)
        return;
    s_heapBytes -= malloc_usable_size(memory);
    std::free(memory);
}
} // namespace

void* operator new(size_t size) { return countedAllocation(size); }
void* operator new[](size_t size) { return countedAllocation(size); }
void operator delete(void* memory) noexcept { countedRelease(memory); }
void operator delete[](void* memory) noexcept { countedRelease(memory); }
void operator delete(void* memory, size_t) noexcept { countedRelease(memory); }
void operator delete[](void* memory, size_t) noexcept { countedRelease(memory); }

namespace {

/// Heap bytes above the starting level at the highest point of the work.
size_t peakOf(const std::function<void()>& work)
{
    size_t start = s_heapBytes.load();
    s_heapPeak = start;
    work();
    size_t peak = s_heapPeak.load() - start;
    // The plugin's worker frees its buffers just after the reply is sent;
    // the next measurement starts once they are gone.
    for (int i = 0; i < 100 && s_heapBytes.load() > start + (1 << 20); ++i)
        ::usleep(10000);
    return peak;
}

constexpr const char* kTunedFlag = "AMBREL_BENCH_TUNED_ALLOCATOR";

/// Runs this program again with the allocator tuned; true when it succeeded.
bool runTunedChild(char** argv)
{
    std::string flag = std::string(kTunedFlag) + "=1";
    std::vector<char*> environment;
    for (char** variable = environ; *variable; ++variable)
        environment.push_back(*variable);
    environment.push_back(flag.data());
    environment.push_back(nullptr);
    pid_t child;
    if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, environment.data()) != 0)
        return false;
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int, char** argv)
{
    bool tuned = std::getenv(kTunedFlag) != nullptr;
    if (tuned) {
        // As the ambrel program does, before any thread allocates.
        platform::tuneAllocatorForLargeBuffers();
    }
    platform::MainLoop::markMainThread();
    constexpr size_t kFileSize = 20 * 1024 * 1024;
    auto folder = std::filesystem::temp_directory_path() / ("ambrel-bench-file-" + std::to_string(::getpid()));
    platform::AppContainer::setCurrentRootPath(folder.string());
    std::filesystem::create_directories(folder / "Documents");
    std::string path = (folder / "Documents" / "big.bin").string();
    {
        std::string bytes(kFileSize, '\0');
        std::mt19937 random(1);
        for (auto& byte : bytes)
            byte = char(random());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    registerFilePlugin(AMBPluginRegistry::shared());
    auto controller = AMBViewController::create();
    auto engine = std::make_shared<CountingEngine>();
    controller->setWebViewEngine(engine);
    controller->setPluginsMap({ { "file", "AMBFile" } });
    auto queue = controller->commandQueue();
    const auto commandArray = platform::Value::array(
        { "File1", "File", "readAsArrayBuffer", platform::Value::array({ "ambfile://localhost/persistent/big.bin", 0, -1 }) });

    auto plugin = [&] {
        size_t before = engine->scripts;
        queue->execute(AMBInvokedUrlCommand::commandFromJson(commandArray));
        platform::MainLoop::runUntil([&] { return engine->scripts > before; }, std::chrono::seconds(30));
    };
    size_t baselineBytes = 0;
    auto baseline = [&] {
        std::vector<unsigned char> bytes(std::filesystem::file_size(path));
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t count = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (count <= 0)
                break;
            done += size_t(count);
        }
        ::close(fd);
        std::string encoded(4 * ((bytes.size() + 2) / 3) + 1, '\0');
        encoded.resize(size_t(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), bytes.data(), int(bytes.size()))));
        baselineBytes += encoded.size();
    };
    plugin(); // the plugin is created and its file systems registered once

    std::vector<Contender> contenders = {
        { "ambrel readAsArrayBuffer", plugin },
        { "read + OpenSSL Base64", baseline },
    };
    compare(tuned ? "readAsArrayBuffer of 20 MB, headless, to the callback script (allocator keeping large blocks)"
                  : "readAsArrayBuffer of 20 MB, headless, to the callback script (allocator as it comes)",
        contenders, 10, 20, "ns/MB");

    size_t pluginPeak = peakOf(plugin);
    size_t baselinePeak = peakOf(baseline);
    std::printf("  peak heap above start: ambrel %.1f MB (%.2f x file), baseline %.1f MB (%.2f x file)\n",
        double(pluginPeak) / 1048576, double(pluginPeak) / kFileSize, double(baselinePeak) / 1048576,
        double(baselinePeak) / kFileSize);
    std::printf("  (%zu scripts, last %zu bytes ending \"%s\", %zu baseline bytes)\n", engine->scripts, engine->lastScriptSize,
        engine->lastScriptTail.c_str(), baselineBytes);

    controller.reset();
    std::filesystem::remove_all(folder);
    bool complete = engine->lastScriptSize > kFileSize * 4 / 3 && engine->lastScriptTail.ends_with("\"},0, 1)");
    if (tuned)
        return complete ? 0 : 1;
    std::fflush(stdout);
    bool childComplete = runTunedChild(argv);
    std::printf("target: ratio at most 1.3, ambrel peak at most about 3 x file size\n");
    return complete && childComplete ? 0 : 1;
}
