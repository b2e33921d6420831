/*
 * Checks the order in which a session enters, updates, exits and deletes its states. A logging
 * state writes each call into a log owned by the test, which is compared after every step.
 * SwitchState runs Exit and Enter at once, while the old state's deletion waits for the next
 * Update.
 */
#include "net/OnlineSession.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// Records its calls and its deletion; its Update runs what the test gives it.
class LoggingState final : public OnlineState
{
public:
    LoggingState(std::vector<std::string>& log, const char* name) : m_log(log), m_name(name) {}
    ~LoggingState() override { m_log.push_back(m_name + " deleted"); }
    void Enter() override { m_log.push_back(m_name + " Enter"); }
    void Update() override
    {
        m_log.push_back(m_name + " Update");
        if (onUpdate)
        {
            onUpdate();
            // Still alive and running to its end after switching away.
            m_log.push_back(m_name + " Update ends");
        }
    }
    void Exit() override { m_log.push_back(m_name + " Exit"); }

    std::function<void()> onUpdate;

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

using Log = std::vector<std::string>;
} // namespace

TEST(OnlineSession, ASwitchFromInsideUpdateTakesEffectNextFrame)
{
    // Declared before the session because states deleted by the session's destructor still write
    // to it.
    Log log;
    OnlineSession session;
    EXPECT_EQ(GetOnlineSessionInstance(), &session);
    // The session owns the state; this raw pointer is good only until the Update that logs "A
    // deleted".
    auto* a = new LoggingState(log, "A");
    session.SwitchState(OwnedPtr<OnlineState>(a));
    session.Update();
    // Set after the first Update, so that one passes without a switch.
    a->onUpdate = [&] { session.SwitchState(OwnedPtr<OnlineState>(new LoggingState(log, "B"))); };
    log.clear();
    session.Update();
    EXPECT_EQ(log, (Log{"A Update", "A Exit", "B Enter", "A Update ends"}));
    log.clear();
    session.Update();
    EXPECT_EQ(log, (Log{"A deleted", "B Update"}));
}

TEST(OnlineSession, TwoSwitchesInAFrameRetireBothOldStates)
{
    Log log;
    OnlineSession session;
    session.SwitchState(OwnedPtr<OnlineState>(new LoggingState(log, "A")));
    session.Update();
    log.clear();
    session.SwitchState(OwnedPtr<OnlineState>(new LoggingState(log, "B")));
    session.SwitchState(OwnedPtr<OnlineState>(new LoggingState(log, "C")));
    // B is entered and exited without ever being updated.
    EXPECT_EQ(log, (Log{"A Exit", "B Enter", "B Exit", "C Enter"}));
    log.clear();
    session.Update();
    EXPECT_EQ(log, (Log{"A deleted", "B deleted", "C Update"}));
}

TEST(OnlineSession, DestructionDeletesEveryStateWithoutExitAndClearsTheGlobal)
{
    Log log;
    {
        OnlineSession session;
        session.SwitchState(OwnedPtr<OnlineState>(new LoggingState(log, "A")));
        session.Update();
        session.SwitchState(OwnedPtr<OnlineState>(new LoggingState(log, "B")));
        session.SwitchState(OwnedPtr<OnlineState>(new LoggingState(log, "C")));
        // Drops the Enter and Exit entries, leaving only what destruction logs.
        log.clear();
    }
    // C is current and still gets no Exit; it goes between the two replaced states.
    EXPECT_EQ(log, (Log{"A deleted", "C deleted", "B deleted"}));
    EXPECT_EQ(GetOnlineSessionInstance(), nullptr);
}
