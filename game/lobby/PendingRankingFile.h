#pragma once
// The ranked result written when a ranked match starts, so that an abandoned match still counts.
// Not stored anywhere yet: the file keeps its state and what was written.

#include <cstdint>

class MatchSession;
class Player;

class PendingRankingFile
{
public:
    // 0 idle, 1 written, 2 acknowledged by the service.
    void Write(const Player& localPlayer, const MatchSession& session)
    {
        (void)localPlayer;
        (void)session;
        m_state = 1;
    }
    void Acknowledge()
    {
        if (m_state == 1 || m_state == 2)
        {
            m_state = 0;
        }
    }
    bool IsIdle() const { return m_state == 0; }
    int32_t GetState() const { return m_state; }

private:
    int32_t m_state = 0;
};
