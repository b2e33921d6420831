/*
 * Sorts arriving packets into one inbox read in order, or into a per-sender queue until that
 * sender is accepted. Deliver picks the route, MarkAccepted moves a queue across, and IsAvailable
 * and Read see only the inbox. A sender is never both accepted and waiting. Time comes from the
 * caller's now, in milliseconds.
 */
#include "Platform/PeerInbox.h"

#include <algorithm>
#include <cstring>
#include <utility>

bool PeerInbox::Deliver(uint64_t sender, std::vector<uint8_t> bytes, uint64_t now, PlatformCallbacks& callbacks)
{
    if (m_accepted.count(sender) != 0)
    {
        m_inbox.push_back({sender, std::move(bytes)});
        return true;
    }
    // Stale packets go first, so a sender whose wait ran out counts as new and raises a fresh
    // request.
    Expire(now);
    WaitingSession& waiting = m_waiting[sender];
    if (waiting.packets.size() >= kMaxWaitingPackets)
    {
        return false;
    }
    // Later packets neither raise another request nor extend the wait.
    if (waiting.packets.empty())
    {
        waiting.since = now;
        PlatformEvent request;
        request.id = PlatformEventId::kP2PSessionRequest;
        request.user = sender;
        callbacks.Raise(request);
    }
    waiting.packets.push_back(std::move(bytes));
    return true;
}

void PeerInbox::Expire(uint64_t now)
{
    for (auto it = m_waiting.begin(); it != m_waiting.end();)
    {
        // With since at 5000, the whole queue goes once now reaches 15000.
        if (it->second.packets.empty() || now - it->second.since >= kSessionWaitMilliseconds)
        {
            it = m_waiting.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

uint32_t PeerInbox::WaitingCount(uint64_t sender) const
{
    const auto found = m_waiting.find(sender);
    return found != m_waiting.end() ? static_cast<uint32_t>(found->second.packets.size()) : 0;
}

bool PeerInbox::IsAvailable(uint32_t& size) const
{
    if (m_inbox.empty())
    {
        return false;
    }
    size = static_cast<uint32_t>(m_inbox.front().bytes.size());
    return true;
}

bool PeerInbox::Read(void* buffer, uint32_t capacity, uint32_t& length, uint64_t& sender)
{
    if (m_inbox.empty() || m_inbox.front().bytes.size() > capacity)
    {
        return false;
    }
    const Packet& packet = m_inbox.front();
    if (!packet.bytes.empty())
    {
        std::memcpy(buffer, packet.bytes.data(), packet.bytes.size());
    }
    // The packet is a reference into the queue, so its fields are copied out before the pop.
    length = static_cast<uint32_t>(packet.bytes.size());
    sender = packet.sender;
    m_inbox.pop_front();
    return true;
}

void PeerInbox::Accept(uint64_t user, uint64_t now)
{
    // MarkAccepted has no clock, so overdue packets must be dropped here or they would be
    // delivered.
    Expire(now);
    MarkAccepted(user);
}

void PeerInbox::MarkAccepted(uint64_t user)
{
    m_accepted.insert(user);
    const auto found = m_waiting.find(user);
    if (found != m_waiting.end())
    {
        for (std::vector<uint8_t>& bytes : found->second.packets)
        {
            m_inbox.push_back({user, std::move(bytes)});
        }
        m_waiting.erase(found);
    }
}

bool PeerInbox::Close(uint64_t user)
{
    // The short circuit leaves nothing behind, because an accepted sender has no waiting entry.
    const bool open = m_accepted.erase(user) != 0 || m_waiting.erase(user) != 0;
    m_inbox.erase(std::remove_if(m_inbox.begin(), m_inbox.end(), [&](const Packet& p) { return p.sender == user; }),
                  m_inbox.end());
    return open;
}

void PeerInbox::EndSessions()
{
    m_accepted.clear();
    m_waiting.clear();
}
