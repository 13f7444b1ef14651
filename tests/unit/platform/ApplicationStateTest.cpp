/*
 * Tests ApplicationState as a lifecycle state machine whose steps post the application
 * notifications. For each case a PostedStates recorder subscribes first, a new state is created,
 * and the steps are applied through member pointers. The notifications posted are then compared
 * with the expected sequence. Repeated or pointless steps post nothing, and terminate ends all
 * further posting.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/ApplicationNotifications.h"
#include "Platform/ApplicationState.h"
#include "Platform/NotificationCenter.h"

using platform::ApplicationState;

namespace {

/// The application notifications posted while alive, by short name.
class PostedStates {
public:
    PostedStates()
    {
        const std::pair<const char*, const char*> names[] = {
            { platform::ApplicationWillResignActiveNotification, "resign" },
            { platform::ApplicationDidEnterBackgroundNotification, "background" },
            { platform::ApplicationWillEnterForegroundNotification, "foreground" },
            { platform::ApplicationDidBecomeActiveNotification, "active" },
            { platform::ApplicationDidReceiveMemoryWarningNotification, "memory" },
            { platform::ApplicationWillTerminateNotification, "terminate" },
        };
        for (const auto& [name, shortName] : names)
            m_subscriptions.add(name, nullptr, [this, shortName](const auto&) { posted.push_back(shortName); });
    }
    std::vector<std::string> posted;

private:
    platform::NotificationSubscriptions m_subscriptions;
};

using Step = void (ApplicationState::*)();

} // namespace

TEST(ApplicationState, StepsAreTakenInOrderAndNeverRepeated)
{
    const auto resign = &ApplicationState::resignActive;
    const auto background = &ApplicationState::enterBackground;
    const auto foreground = &ApplicationState::enterForeground;
    const auto active = &ApplicationState::becomeActive;
    const auto memory = &ApplicationState::receiveMemoryWarning;
    const auto terminate = &ApplicationState::terminate;
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> posted;
    } cases[] = {
        { "launch then pause and resume", { active, background, active },
            { "active", "resign", "background", "foreground", "active" } },
        { "focus lost and regained", { active, resign, resign, active, active }, { "active", "resign", "active" } },
        { "background twice", { active, background, background }, { "active", "resign", "background" } },
        { "foreground stays inactive until active", { active, background, foreground, foreground, active },
            { "active", "resign", "background", "foreground", "active" } },
        { "nothing to resume from while active", { active, foreground, resign }, { "active", "resign" } },
        { "memory warnings in any live state", { memory, active, memory }, { "memory", "active", "memory" } },
        { "terminate once, then nothing", { active, terminate, terminate, background, active, memory },
            { "active", "terminate" } },
    };
    for (const auto& c : cases) {
        // The recorder is built before the state and destroyed with each iteration, so a case sees
        // only its own notifications.
        PostedStates states;
        ApplicationState state;
        for (auto step : c.steps)
            (state.*step)();
        EXPECT_EQ(states.posted, c.posted) << c.name;
    }
}
