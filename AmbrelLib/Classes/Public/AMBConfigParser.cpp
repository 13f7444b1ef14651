#include "AMBConfigParser.h"

#include <filesystem>

#include "AMBConfigurationError.h"
#include "Platform/Bundle.h"
#include "Platform/Log.h"

namespace {

const std::string* attribute(const std::map<std::string, std::string>& attributes, const char* name)
{
    auto it = attributes.find(name);
    return it == attributes.end() ? nullptr : &it->second;
}

} // namespace

void AMBConfigParser::didStartElement(const std::string& name, const std::map<std::string, std::string>& attributes)
{
    if (name == "preference") {
        // A preference needs both halves: without a name there is no key, and
        // without a value an empty text would hide the reader's default.
        const std::string* preferenceName = attribute(attributes, "name");
        const std::string* value = attribute(attributes, "value");
        if (preferenceName && value)
            m_settings.setAmbrelSetting(*value, *preferenceName);
    } else if (name == "feature") {
        const std::string* featureName = attribute(attributes, "name");
        m_featureName = featureName ? std::optional(AMBLowercase(*featureName)) : std::nullopt;
    } else if (name == "param") {
        if (!m_featureName)
            return;
        const std::string* paramName = attribute(attributes, "name");
        const std::string* value = attribute(attributes, "value");
        std::string lowerName = paramName ? AMBLowercase(*paramName) : std::string();
        if (lowerName == "ios-package" && value)
            m_pluginsDict[*m_featureName] = *value;
        // The two forms differ on purpose: a value of "True" does not start
        // the plugin, an onload attribute of "True" does.
        bool paramIsOnload = lowerName == "onload" && value && *value == "true";
        const std::string* onload = attribute(attributes, "onload");
        bool attributeIsOnload = onload && AMBLowercase(*onload) == "true";
        if (paramIsOnload || attributeIsOnload)
            m_startupPluginNames.push_back(*m_featureName);
    } else if (name == "content") {
        const std::string* src = attribute(attributes, "src");
        m_startPage = src ? std::optional(*src) : std::nullopt;
    }
}

void AMBConfigParser::didEndElement(const std::string& name)
{
    if (name == "feature")
        m_featureName.reset();
}

void AMBConfigParser::parseErrorOccurred(const platform::XMLParseError& error)
{
    // Record only: a delegate must not throw while the parser runs;
    // throwIfParseFailed reports it once parsing is over.
    if (!m_parseError)
        m_parseError = error;
}

void AMBConfigParser::throwIfParseFailed() const
{
    if (m_parseError)
        throw AMBConfigurationError(AMBConfigParseErrorMessage(*m_parseError));
}

std::string AMBConfigParseErrorMessage(const platform::XMLParseError& error)
{
    return platform::format("config.xml parse error line %ld col %ld", error.line, error.column);
}

std::string AMBConfigFilePath(const std::optional<std::string>& configFile, const platform::Bundle& bundle)
{
    std::string name = configFile.value_or("config.xml");
    std::string path = name;
    if (!std::filesystem::path(name).is_absolute()) {
        auto resource = bundle.pathForResource(name);
        if (!resource)
            throw AMBConfigurationError(platform::format("ERROR: %s not found in the main bundle!", name.c_str()));
        path = *resource;
    }
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        throw AMBConfigurationError(platform::format(
            "ERROR: %s does not exist. Please run ambrel-ios/bin/ambrel_plist_to_config_xml path/to/project.",
            path.c_str()));
    return path;
}

std::shared_ptr<platform::XMLParser> AMBParseSettingsWithParser(const std::string& path,
    platform::XMLParserDelegate& delegate)
{
    auto parser = platform::XMLParser::withContentsOfFile(path);
    if (!parser) {
        platform::log("Failed to initialize XML parser.");
        return nullptr;
    }
    parser->setDelegate(&delegate);
    parser->parse();
    // The caller keeps the parser; it must not point at a delegate that may
    // soon be gone.
    parser->setDelegate(nullptr);
    return parser;
}
