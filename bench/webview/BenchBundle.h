#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/TemporaryFolder.h"

namespace webviewbench {

constexpr size_t kBigFileSize = 100u * 1024u * 1024u;

/// A temporary app bundle around the benchmark page: Info.plist, a
/// config.xml as an app's (the navigation filter lets the app scheme's pages
/// load) that maps the "Echo" service to the bench plugin and serves the web
/// folder by the app scheme, the page with the host's page runtime, and
/// "big.bin" of kBigFileSize bytes for the fetch.
class BenchBundle {
public:
    BenchBundle(const std::string& sourceDir, const std::string& pluginClass)
    {
        m_folder.write("Info.plist",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            "<key>CFBundleIdentifier</key><string>org.example.webviewbench</string>"
            "<key>CFBundleDisplayName</key><string>Web view benchmark</string>"
            "</dict></plist>\n");
        m_folder.write("config.xml",
            "<?xml version='1.0' encoding='utf-8'?>\n<widget id=\"org.example.webviewbench\" version=\"1.0.0\">"
            "<content src=\"index.html\"/>"
            "<preference name=\"scheme\" value=\"app\"/><preference name=\"hostname\" value=\"localhost\"/>"
            "<feature name=\"IntentAndNavigationFilter\"><param name=\"ios-package\" value=\"AMBIntentAndNavigationFilter\"/>"
            "<param name=\"onload\" value=\"true\"/></feature>"
            "<feature name=\"Echo\"><param name=\"ios-package\" value=\""
            + pluginClass + "\"/></feature></widget>\n");
        namespace fs = std::filesystem;
        fs::create_directories(wwwPath());
        fs::copy_file(fs::path(sourceDir) / "bench/webview/page/index.html", wwwPath() + "/index.html");
        fs::copy_file(fs::path(sourceDir) / "bench/webview/page/bench.js", wwwPath() + "/bench.js");
        fs::copy_file(fs::path(sourceDir) / "js/ambrel.js", wwwPath() + "/ambrel.js");
        writeBigFile(wwwPath() + "/big.bin");
    }

    std::string path() const { return m_folder.path(); }
    std::string wwwPath() const { return m_folder.path() + "/www"; }
    /// A folder beside the bundle for the app's data when the real program runs it.
    std::string containerPath() const { return m_containerFolder.path(); }

private:
    static void writeBigFile(const std::string& path)
    {
        // The same bytes the baseline serves from memory, written a block at
        // a time so the benchmark itself never holds the file.
        std::vector<std::uint8_t> block(1u << 20);
        std::ofstream out(path, std::ios::binary);
        for (size_t offset = 0; offset < kBigFileSize; offset += block.size()) {
            for (size_t i = 0; i < block.size(); ++i)
                block[i] = std::uint8_t((offset + i) * 31 + 7);
            out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size()));
        }
    }

    TemporaryFolder m_folder;
    TemporaryFolder m_containerFolder;
};

} // namespace webviewbench
