#pragma once

#include <string>
#include <vector>

namespace platform {
class Bundle;
}

/// What a desktop entry for an app bundle says.
struct DesktopEntry {
    std::string identifier;
    std::string name;
    /// Absolute paths.
    std::string programPath;
    std::string bundlePath;
    /// URL schemes the app handles.
    std::vector<std::string> schemes;

    /// From Info.plist: the application identifier of CFBundleIdentifier,
    /// bundleDisplayName (else the identifier), and the schemes of every
    /// CFBundleURLTypes entry's CFBundleURLSchemes, without repeats.
    static DesktopEntry forBundle(const platform::Bundle& bundle, std::string programPath);

    /// The file's text: Exec runs `<program> run <bundle> --open-url %u`,
    /// MimeType lists x-scheme-handler/<scheme> for each scheme.
    std::string text() const;

    /// ~/.local/share/applications/<identifier>.desktop (the XDG data directory).
    std::string defaultPath() const;
};

/// One argument of an Exec line, quoted and escaped as desktop entries
/// require when it holds a reserved character.
std::string quoteExecArgument(const std::string& argument);
