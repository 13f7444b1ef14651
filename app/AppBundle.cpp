/*
 * Checks that a command-line bundle folder can be used, and picks the name an app shows from its
 * bundle's info dictionary.
 */
#include "AppBundle.h"

#include <filesystem>

#include "Platform/Bundle.h"

BundleLocation locateBundle(const std::string& path)
{
    std::error_code error;
    auto absolute = std::filesystem::absolute(path, error).lexically_normal();
    std::string text = absolute.string();
    // Trailing slashes are dropped, but a lone "/" stays; for example, "/opt/app//" becomes
    // "/opt/app".
    while (text.size() > 1 && text.ends_with('/'))
        text.pop_back();
    // A failed absolute() also counts as not a folder. The absolute text is returned alongside any
    // problem.
    if (error || !std::filesystem::is_directory(absolute, error))
        return { text, path + ": not a folder (an app bundle is a folder with Info.plist, config.xml and www/)" };
    if (!std::filesystem::is_regular_file(absolute / "config.xml", error))
        return { text, path + ": no config.xml in the bundle folder" };
    return { text, std::nullopt };
}

std::string bundleDisplayName(const platform::Bundle& bundle)
{
    // Keys are tried in order, and a value that is missing, not a string or empty moves on to the
    // next key.
    for (const auto* key : { "CFBundleDisplayName", "CFBundleName", "CFBundleIdentifier" }) {
        auto value = bundle.objectForInfoDictionaryKey(key);
        if (value.is_string() && !value.get<std::string>().empty())
            return value.get<std::string>();
    }
    return {};
}
