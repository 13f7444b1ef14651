#pragma once

#include <optional>
#include <string>

namespace platform {
class Bundle;
}

/// A bundle folder named on the command line, made absolute, or why it
/// cannot be used (not a folder, no config.xml).
struct BundleLocation {
    std::string absolutePath;
    std::optional<std::string> problem;
};

BundleLocation locateBundle(const std::string& path);

/// CFBundleDisplayName, else CFBundleName, else CFBundleIdentifier, else "".
std::string bundleDisplayName(const platform::Bundle& bundle);
