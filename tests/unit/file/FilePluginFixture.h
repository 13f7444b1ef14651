/*
 * Test base that wires the file plugin into a BridgeFixture controller, with the container, bundle
 * and pictures roots all redirected into one TemporaryFolder. SetUp points AppContainer, Bundle
 * and PhotoLibrary at those paths before registering and mapping the plugin, so the plugin finds
 * them when plugin() first creates it. call() then runs an action as the page would and parse()
 * decodes the callback script the controller sends back. TearDown restores the process-wide roots.
 * writeFile and readFile are static so tests without this fixture can use them.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "AMBFile.h"
#include "AMBFileRegistration.h"
#include "AMBPluginRegistry.h"
#include "AMBSettings.h"
#include "Platform/AppContainer.h"
#include "Platform/Bundle.h"
#include "Platform/PhotoLibrary.h"
#include "support/BridgeFixture.h"
#include "support/TemporaryFolder.h"

/// A controller with the file plugin mapped to the service "File", whose
/// container, bundle and pictures folder lie in a temporary folder.
class FilePluginFixture : public BridgeFixture {
protected:
    // A status of -1 and a default message mark a reply that was never parsed; the failure paths
    // of call and parse return exactly this.
    struct Reply {
        int status = -1;
        platform::Value message;
    };

    void SetUp() override
    {
        BridgeFixture::SetUp();
        std::filesystem::create_directories(bundlePath());
        std::filesystem::create_directories(picturesPath());
        // These roots are global to the process, so they must be set before the plugin is created
        // and configured from them.
        platform::AppContainer::setCurrentRootPath(containerPath());
        platform::Bundle::setMainBundlePath(bundlePath());
        platform::PhotoLibrary::setSharedFolder(picturesPath());
        registerFilePlugin(AMBPluginRegistry::shared());
        mapService("file", "AMBFile");
    }

    void TearDown() override
    {
        BridgeFixture::TearDown();
        // Clearing the roots after the base teardown keeps one test's folders from steering the
        // next. The bundle path goes back to the working directory instead of being left unset.
        platform::AppContainer::setCurrentRootPath(std::nullopt);
        platform::PhotoLibrary::setSharedFolder(std::nullopt);
        platform::Bundle::setMainBundlePath(std::filesystem::current_path().string());
    }

    void setPreference(const std::string& name, const std::string& value)
    {
        controller->settings()->setAmbrelSetting(value, name);
    }

    /// The plugin, created and initialised on first use.
    AMBFile& plugin() { return static_cast<AMBFile&>(*controller->getCommandInstance("File")); }

    /// Runs the action as the page would call it and answers the reply the
    /// page's callback receives.
    Reply call(const std::string& action, platform::Value arguments = platform::Value::array())
    {
        // Creating the plugin before counting scripts means any script sent during its creation is
        // already in the count, and is not mistaken for the reply.
        plugin();
        size_t before = engine->scripts.size();
        // Every call gets a fresh id such as File1 or File2, so parse rejects a script meant for a
        // different call.
        std::string callbackId = "File" + std::to_string(++m_callbackNumber);
        auto command = AMBInvokedUrlCommand::commandFromJson(
            platform::Value::array({ callbackId, "File", action, std::move(arguments) }));
        EXPECT_TRUE(queue().execute(command)) << action;
        // Waits for one more script than were present before. If none arrives the test fails and
        // returns the default Reply with status -1.
        if (!waitForScripts(before + 1)) {
            ADD_FAILURE() << action << " was not answered";
            return {};
        }
        // A second script arriving by now means the action answered more than once.
        EXPECT_EQ(engine->scripts.size(), before + 1) << action << " answered more than once";
        return parse(engine->scripts[before], callbackId);
    }

    /// The status and message of a callback script.
    static Reply parse(const std::string& script, const std::string& callbackId)
    {
        // An expected script is head, status, a comma, the message JSON, then tail. For example
        // "...nativeCallback('File1',1,{"a":1},0, 1)" parses to status 1 and message {"a":1}.
        const std::string head = "ambrel.require('ambrel/exec').nativeCallback('" + callbackId + "',";
        const std::string tail = ",0, 1)";
        if (!script.starts_with(head) || !script.ends_with(tail)) {
            ADD_FAILURE() << "unexpected script: " << script.substr(0, 200);
            return {};
        }
        std::string rest = script.substr(head.size(), script.size() - head.size() - tail.size());
        // The status never contains a comma, so the first comma splits it from the message, which
        // may itself contain commas.
        size_t comma = rest.find(',');
        Reply reply;
        reply.status = std::stoi(rest.substr(0, comma));
        reply.message = platform::Value::parse(rest.substr(comma + 1));
        return reply;
    }

    std::string containerPath() const { return m_folder.path() + "/container"; }
    std::string documentsPath() const { return containerPath() + "/Documents"; }
    std::string libraryPath() const { return containerPath() + "/Library"; }
    std::string temporaryPath() const { return containerPath() + "/tmp"; }
    std::string bundlePath() const { return m_folder.path() + "/bundle"; }
    std::string picturesPath() const { return m_folder.path() + "/pictures"; }

public:
    /// Writes a file (creating its folders) and answers its path.
    static std::string writeFile(const std::string& path, const std::string& contents)
    {
        // Parent folders are created first, and the stream is binary so bytes are written
        // unchanged.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }

    static std::string readFile(const std::string& path)
    {
        // A file that cannot be opened yields an empty string rather than an error.
        std::ifstream stream(path, std::ios::binary);
        std::ostringstream contents;
        contents << stream.rdbuf();
        return contents.str();
    }

private:
    TemporaryFolder m_folder;
    // Only ever grows, so callback ids are unique within one test.
    int m_callbackNumber = 0;
};
