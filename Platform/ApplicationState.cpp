/*
 * A small state machine in which each successful transition posts one notification on the default
 * center, with the state object as sender.
 */
#include "Platform/ApplicationState.h"

#include "Platform/ApplicationNotifications.h"
#include "Platform/NotificationCenter.h"

namespace platform {

void ApplicationState::post(const char* name)
{
    NotificationCenter::defaultCenter().post(name, this);
}

void ApplicationState::move(State from, State to, const char* notification)
{
    // A request from any other state is ignored without posting, so repeated calls produce no
    // duplicate notifications.
    if (m_state != from)
        return;
    m_state = to;
    post(notification);
}

void ApplicationState::resignActive()
{
    move(State::Active, State::Inactive, ApplicationWillResignActiveNotification);
}

void ApplicationState::enterBackground()
{
    // From Active this posts will-resign and then did-enter-background; from Background neither
    // step posts anything.
    resignActive();
    move(State::Inactive, State::Background, ApplicationDidEnterBackgroundNotification);
}

void ApplicationState::enterForeground()
{
    move(State::Background, State::Inactive, ApplicationWillEnterForegroundNotification);
}

void ApplicationState::becomeActive()
{
    enterForeground();
    // From Background this posts will-enter-foreground and then did-become-active; from Inactive
    // only the second is posted.
    move(State::Inactive, State::Active, ApplicationDidBecomeActiveNotification);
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
