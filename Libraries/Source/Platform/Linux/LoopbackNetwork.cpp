/*
 * Puts several users on one shared lobby core in one process and passes its notices to them by id.
 * Users are created on demand and owned by an ordered map, so RunCallbacks reaches them in id
 * order. Tickets are signed with one key pair, made in the constructor.
 */
#include "Platform/Linux/LoopbackNetwork.h"

#include "Core/FatalError.h"

LoopbackNetwork::LoopbackNetwork()
    : m_lobbies(*this,
                [this](uint64_t recipient, const PlatformEvent& notice)
                {
                    // m_users is declared after m_lobbies and is not yet built here, so this
                    // lookup must wait until construction is over. A notice for an unknown id is
                    // dropped.
                    if (LocalPlatformServices* user = FindUser(recipient))
                    {
                        user->Raise(notice);
                    }
                })
{
    if (!MakeTicketKeys(m_keys))
    {
        FatalError(2001, "The cryptography library does not start.");
    }
}

LocalPlatformServices& LoopbackNetwork::AddUser(uint64_t user, const std::string& name)
{
    std::unique_ptr<LocalPlatformServices>& slot = m_users[user];
    if (!slot)
    {
        slot = std::make_unique<LocalPlatformServices>(this, user, name);
    }
    return *slot;
}

LocalPlatformServices* LoopbackNetwork::FindUser(uint64_t user)
{
    const auto found = m_users.find(user);
    return found != m_users.end() ? found->second.get() : nullptr;
}

void LoopbackNetwork::Disconnect(uint64_t user)
{
    m_lobbies.Disconnect(user);
}

void LoopbackNetwork::RunCallbacks()
{
    for (auto& [id, user] : m_users)
    {
        user->RunCallbacks();
    }
}

void LoopbackNetwork::EnableMatchDraws(PacketClassifier classify)
{
    m_classify = std::move(classify);
    m_lobbies.EnableMatchDraws(DrawLobbyValue);
}

void LoopbackNetwork::ObservePacket(uint64_t lobby, uint64_t sender, const uint8_t* data, uint32_t length)
{
    // Without a classifier, or from a sender who does not own the lobby, the packet is ignored.
    if (m_classify && m_lobbies.GetOwner(lobby) == sender)
    {
        m_lobbies.NoteOwnerPacket(lobby, sender, m_classify(data, length));
    }
}

void LoopbackNetwork::SignTicket(AuthTicket& ticket, uint8_t (&out)[kAuthTicketSize])
{
    WriteAuthTicket(ticket, m_keys.secretKey, out);
}
