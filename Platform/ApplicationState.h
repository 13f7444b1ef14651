#pragma once

namespace platform {

/// The application's state as the desktop changes it, turned into the
/// Application*Notification posts (ApplicationNotifications.h) in an order a
/// phone would produce: active -> inactive -> background and back, never the
/// same step twice. A request that skips a step takes it first: going to the
/// background from active resigns first, becoming active from the background
/// enters the foreground first. Main thread only.
class ApplicationState {
public:
    enum class State { Inactive, Active, Background, Terminated };

    State state() const { return m_state; }

    void resignActive();
    void enterBackground();
    void enterForeground();
    void becomeActive();
    void receiveMemoryWarning();
    /// Posts the termination notice once; every later request is ignored.
    void terminate();

private:
    void post(const char* name);
    /// Posts the notification when the state was `from`, which becomes `to`.
    void move(State from, State to, const char* notification);

    State m_state = State::Inactive;
};

} // namespace platform
