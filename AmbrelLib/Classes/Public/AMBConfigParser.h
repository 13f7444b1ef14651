#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AMBSettings.h"
#include "Platform/XMLParser.h"

namespace platform {
class Bundle;
}

/// Reads config.xml: the service-to-plugin map, the plugins to create at
/// start-up, the start page and the preferences. Element and attribute names
/// match exactly; every other element is ignored, so other readers can share
/// the file.
class AMBConfigParser : public platform::XMLParserDelegate {
public:
    void didStartElement(const std::string& name, const std::map<std::string, std::string>& attributes) override;
    void didEndElement(const std::string& name) override;
    void parseErrorOccurred(const platform::XMLParseError& error) override;

    /// Lowercased service name to plugin class name (class name as written).
    const std::map<std::string, std::string>& pluginsDict() const { return m_pluginsDict; }
    /// Preferences under lowercased names, values as written.
    const AMBSettings& settings() const { return m_settings; }
    /// The `src` of the last `content` element.
    const std::optional<std::string>& startPage() const { return m_startPage; }
    /// Lowercased service names in document order; a name may repeat.
    const std::vector<std::string>& startupPluginNames() const { return m_startupPluginNames; }

    /// The error that made the file unreadable; it makes the configuration fatal.
    const std::optional<platform::XMLParseError>& parseError() const { return m_parseError; }
    /// Throws AMBConfigurationError with the parse error's line when there is one.
    void throwIfParseFailed() const;

private:
    std::optional<std::string> m_featureName;
    std::map<std::string, std::string> m_pluginsDict;
    AMBSettings m_settings;
    std::optional<std::string> m_startPage;
    std::vector<std::string> m_startupPluginNames;
    std::optional<platform::XMLParseError> m_parseError;
};

/// "config.xml parse error line L col C".
std::string AMBConfigParseErrorMessage(const platform::XMLParseError& error);

/// The absolute path of the configuration file: an absolute `configFile` as
/// is, otherwise the bundle's resource of that name ("config.xml" when none
/// is given). Throws AMBConfigurationError when the bundle has no such
/// resource or no file exists at the path.
std::string AMBConfigFilePath(const std::optional<std::string>& configFile, const platform::Bundle& bundle);

/// Parses the file with a new parser whose delegate is `delegate`, and
/// returns that parser, detached from the delegate (its lastError() tells
/// how the parse went). When the
/// file cannot be read, logs "Failed to initialize XML parser." and returns
/// null; the delegate then receives nothing.
std::shared_ptr<platform::XMLParser> AMBParseSettingsWithParser(const std::string& path,
    platform::XMLParserDelegate& delegate);
