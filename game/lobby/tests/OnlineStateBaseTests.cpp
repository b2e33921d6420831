/*
 * Checks that a state can ask for its successor from inside its own update, and that the request
 * reaches the session of the system it was built on. Each ChainState writes its calls into one
 * shared log, whose order is the result.
 */
#include "lobby/OnlineStateBase.h"
#include "lobby/OnlineSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class ChainState final : public OnlineStateBase
{
public:
    ChainState(OnlineSystem& system, std::vector<std::string>& log, const char* name, bool switchOnUpdate)
        : OnlineStateBase(system), m_log(log), m_name(name), m_switchOnUpdate(switchOnUpdate)
    {
    }
    void Enter() override { m_log.push_back(m_name + " Enter"); }
    void Update() override
    {
        m_log.push_back(m_name + " Update");
        if (m_switchOnUpdate)
        {
            // The successor gets false, so the chain ends after one switch.
            SwitchState(OwnedPtr<OnlineState>(new ChainState(GetOnlineSystem(), m_log, "next", false)));
        }
    }
    void Exit() override { m_log.push_back(m_name + " Exit"); }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
    bool m_switchOnUpdate;
};
} // namespace

TEST(OnlineStateBase, AStateSwitchesThroughItsSystemsSession)
{
    std::vector<std::string> log;
    OnlineSystem system;
    OnlineSession& session = system.GetOnlineSession();
    ChainState* first = new ChainState(system, log, "first", true);
    EXPECT_EQ(&first->GetOnlineSession(), &session);
    session.SwitchState(OwnedPtr<OnlineState>(first));
    session.Update();
    session.Update();
    // Compared only after both updates: this fixes the order of the five calls, not which update
    // runs the Exit and the Enter.
    EXPECT_EQ(log, (std::vector<std::string>{"first Enter", "first Update", "first Exit", "next Enter", "next Update"}));
}
