/*
 * Builds the text of an XDG desktop entry from a bundle's Info.plist. forBundle gathers the
 * identifier, display name, absolute paths and URL schemes into a DesktopEntry. text() renders
 * these fields with an Exec line that starts the program again in run mode. defaultPath() places
 * the file, named by identifier, under the user's data directory. An Exec argument is escaped
 * twice: first by quoteExecArgument's quoting, then by escapeValue's string escaping.
 */
#include "DesktopEntry.h"

#include <algorithm>
#include <glib.h>

#include "AppBundle.h"
#include "Platform/ApplicationIdentifier.h"
#include "Platform/Bundle.h"

namespace {

// A value that is not a string yields the empty string, so callers can test for emptiness instead
// of handling a type error.
std::string infoString(const platform::Bundle& bundle, const char* key)
{
    auto value = bundle.objectForInfoDictionaryKey(key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

/// A value of type string or localestring: backslash and line breaks escaped.
std::string escapeValue(const std::string& value)
{
    std::string escaped;
    // Other control characters and non-ASCII bytes pass through unchanged; for example, a name
    // holding a line break becomes the two characters backslash and n.
    for (char c : value) {
        switch (c) {
        case '\\': escaped += "\\\\"; break;
        case '\n': escaped += "\\n"; break;
        case '\r': escaped += "\\r"; break;
        case '\t': escaped += "\\t"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

} // namespace

DesktopEntry DesktopEntry::forBundle(const platform::Bundle& bundle, std::string programPath)
{
    DesktopEntry entry;
    entry.identifier = platform::applicationIdentifier(infoString(bundle, "CFBundleIdentifier"));
    entry.name = bundleDisplayName(bundle);
    // An empty display name would leave Name= blank, so the identifier takes its place.
    if (entry.name.empty())
        entry.name = entry.identifier;
    entry.programPath = std::move(programPath);
    entry.bundlePath = bundle.bundlePath();
    auto types = bundle.objectForInfoDictionaryKey("CFBundleURLTypes");
    // If CFBundleURLTypes is not an array, or an entry is not an object or lacks
    // CFBundleURLSchemes, the loop runs over an empty array and adds nothing.
    for (const auto& type : types.is_array() ? types : platform::Value::array()) {
        auto schemes = type.is_object() && type.contains("CFBundleURLSchemes") ? type["CFBundleURLSchemes"] : platform::Value();
        for (const auto& scheme : schemes.is_array() ? schemes : platform::Value::array()) {
            // Non-string and empty schemes are skipped, and a scheme listed under two entries is
            // kept once, in first-seen order.
            if (scheme.is_string() && !scheme.get<std::string>().empty()
                && std::find(entry.schemes.begin(), entry.schemes.end(), scheme.get<std::string>()) == entry.schemes.end())
                entry.schemes.push_back(scheme.get<std::string>());
        }
    }
    return entry;
}

std::string quoteExecArgument(const std::string& argument)
{
    // Field codes start with "%": a literal one is doubled, quoted or not.
    static const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
    // Example: "/opt/my app" holds a space and becomes "\"/opt/my app\"". An empty argument
    // becomes "" so that it still counts as an argument.
    bool needsQuotes = argument.empty() || argument.find_first_of(reserved) != std::string::npos;
    std::string quoted = needsQuotes ? "\"" : "";
    for (char c : argument) {
        if (c == '%')
            quoted += "%%";
        else if (needsQuotes && (c == '"' || c == '`' || c == '$' || c == '\\'))
            quoted += std::string("\\") + c;
        else
            quoted += c;
    }
    if (needsQuotes)
        quoted += '"';
    return quoted;
}

std::string DesktopEntry::text() const
{
    // The launcher replaces %u with the URL, or drops it when there is none, which leaves the bare
    // --open-url that parseCommandLine accepts.
    std::string exec = quoteExecArgument(programPath) + " run " + quoteExecArgument(bundlePath) + " --open-url %u";
    std::string text = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Version=1.5\n"
                       "Name="
        + escapeValue(name) + "\n"
        // Exec is a string value too, so the quoting's backslashes are escaped once more.
        + "Exec=" + escapeValue(exec) + "\n"
        + "Terminal=false\n"
        + "StartupNotify=true\n";
    // The MimeType line is written only when there are schemes, and each scheme ends with ";".
    if (!schemes.empty()) {
        text += "MimeType=";
        for (const auto& scheme : schemes)
            text += "x-scheme-handler/" + escapeValue(scheme) + ";";
        text += "\n";
    }
    return text;
}

std::string DesktopEntry::defaultPath() const
{
    // The identifier is used as the file name without escaping.
    return std::string(g_get_user_data_dir()) + "/applications/" + identifier + ".desktop";
}
