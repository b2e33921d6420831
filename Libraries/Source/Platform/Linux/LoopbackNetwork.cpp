#include "Platform/Linux/LoopbackNetwork.h"

#include "Core/FatalError.h"

LoopbackNetwork::LoopbackNetwork()
    : m_lobbies(*this,
                [this](uint64_t recipient, const PlatformEvent& notice)
                {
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

void LoopbackNetwork::SignTicket(AuthTicket& ticket, uint8_t (&out)[kAuthTicketSize])
{
    WriteAuthTicket(ticket, m_keys.secretKey, out);
}
