#include "Platform/ApplicationState.h"

#include "Platform/ApplicationNotifications.h"
#include "Platform/NotificationCenter.h"

namespace platform {

void ApplicationState::post(const char* name)
{
    NotificationCenter::defaultCenter().post(name, this);
}

void ApplicationState::resignActive()
{
    if (m_state != State::Active)
        return;
    m_state = State::Inactive;
    post(ApplicationWillResignActiveNotification);
}

void ApplicationState::enterBackground()
{
    resignActive();
    if (m_state != State::Inactive)
        return;
    m_state = State::Background;
    post(ApplicationDidEnterBackgroundNotification);
}

void ApplicationState::enterForeground()
{
    if (m_state != State::Background)
        return;
    m_state = State::Inactive;
    post(ApplicationWillEnterForegroundNotification);
}

void ApplicationState::becomeActive()
{
    enterForeground();
    if (m_state != State::Inactive)
        return;
    m_state = State::Active;
    post(ApplicationDidBecomeActiveNotification);
}

void ApplicationState::receiveMemoryWarning()
{
    if (m_state != State::Terminated)
        post(ApplicationDidReceiveMemoryWarningNotification);
}

void ApplicationState::terminate()
{
    if (m_state == State::Terminated)
        return;
    m_state = State::Terminated;
    post(ApplicationWillTerminateNotification);
}

} // namespace platform
