#pragma once
// The peer packets that reached one user: each sender's packets wait until the user accepts the
// sender's session (sending to a user accepts theirs); the first that waits raises
// kP2PSessionRequest. At most kMaxWaitingPackets wait for a sender, dropped kSessionWait after the
// first arrived.

#include "Platform/PlatformCallbacks.h"

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <vector>

class PeerInbox
{
public:
    static constexpr uint32_t kMaxWaitingPackets = 64;
    static constexpr uint64_t kSessionWaitMilliseconds = 10000;

    // False, nothing kept, when the sender has too many waiting.
    bool Deliver(uint64_t sender, std::vector<uint8_t> bytes, uint64_t now, PlatformCallbacks& callbacks);
    void Expire(uint64_t now);
    bool IsAvailable(uint32_t& size) const;
    // A packet larger than the buffer is not read and stays.
    bool Read(void* buffer, uint32_t capacity, uint32_t& length, uint64_t& sender);
    // The sender's waiting packets move into the inbox.
    void Accept(uint64_t user, uint64_t now);
    // Sending to the user: its waiting packets move into the inbox too.
    void MarkAccepted(uint64_t user);
    // Ends the session and drops the sender's packets; false when there was none.
    bool Close(uint64_t user);
    // Every session ends (the user left its lobby); packets already in the inbox stay.
    void EndSessions();
    uint32_t WaitingCount(uint64_t sender) const;

private:
    struct Packet
    {
        uint64_t sender;
        std::vector<uint8_t> bytes;
    };
    struct WaitingSession
    {
        uint64_t since = 0;
        std::deque<std::vector<uint8_t>> packets;
    };

    std::deque<Packet> m_inbox;
    std::set<uint64_t> m_accepted;
    std::map<uint64_t, WaitingSession> m_waiting;
};
