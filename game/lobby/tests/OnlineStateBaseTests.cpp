#include "lobby/OnlineStateBase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class ChainState final : public OnlineStateBase
{
public:
    ChainState(std::vector<std::string>& log, const char* name, bool switchOnUpdate)
        : m_log(log), m_name(name), m_switchOnUpdate(switchOnUpdate)
    {
    }
    void Enter() override { m_log.push_back(m_name + " Enter"); }
    void Update() override
    {
        m_log.push_back(m_name + " Update");
        if (m_switchOnUpdate)
        {
            SwitchState(OwnedPtr<OnlineState>(new ChainState(m_log, "next", false)));
        }
    }
    void Exit() override { m_log.push_back(m_name + " Exit"); }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
    bool m_switchOnUpdate;
};
} // namespace

TEST(OnlineStateBase, AStateSwitchesThroughTheGlobalSession)
{
    std::vector<std::string> log;
    OnlineSession session;
    ChainState* first = new ChainState(log, "first", true);
    EXPECT_EQ(first->GetOnlineSession(), &session);
    session.SwitchState(OwnedPtr<OnlineState>(first));
    session.Update();
    session.Update();
    EXPECT_EQ(log, (std::vector<std::string>{"first Enter", "first Update", "first Exit", "next Enter", "next Update"}));
}
