#pragma once
// Games on the network client against one lobby service: in this process (pumped by the rig) or a
// vellmoor-lobbyd process of its own. 127.0.0.1, a port the system picks, a private data folder.

#include "LobbyService/LobbyService.h"
#include "Platform/Linux/NetworkPlatformServices.h"
#include "Platform/tests/LobbyCaseTable.h"
#include "Platform/tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Pumps until quiet(), for at most limit; false when it never was. Every wait is for something
// sure to come, so the limit only catches a hang: a sanitised build on a loaded machine took more
// than ten seconds to start a rig or rate a match.
inline bool PumpUntil(const std::function<void()>& step, const std::function<bool()>& quiet,
                      std::chrono::seconds limit = std::chrono::seconds(60))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int quietPasses = 0;
    while (std::chrono::steady_clock::now() < deadline)
    {
        step();
        // Quiet twice running: bytes in flight between two sockets show on the second look.
        quietPasses = quiet() ? quietPasses + 1 : 0;
        if (quietPasses >= 2)
        {
            return true;
        }
    }
    return false;
}

// The answer to one call, stepping until it comes.
inline PlatformEvent AwaitCall(const std::function<void()>& step, PlatformServices& game, PlatformCall call)
{
    PlatformEvent answer;
    answer.id = -1;
    game.SetCallResult(call, [&](const PlatformEvent& event) { answer = event; });
    EXPECT_TRUE(PumpUntil(step, [&] { return answer.id != -1; })) << "no answer";
    return answer;
}

// Every packet waiting, with its sender.
inline std::vector<std::pair<uint64_t, std::string>> ReadPackets(PlatformServices& services)
{
    std::vector<std::pair<uint64_t, std::string>> packets;
    uint32_t size = 0;
    while (services.IsP2PPacketAvailable(size))
    {
        std::string text(size, '\0');
        uint32_t length = 0;
        uint64_t sender = 0;
        EXPECT_TRUE(services.ReadP2PPacket(text.data(), size, length, sender));
        packets.emplace_back(sender, text);
    }
    return packets;
}

inline TicketKeys NewKeys()
{
    TicketKeys keys;
    EXPECT_TRUE(MakeTicketKeys(keys));
    return keys;
}

class ServiceRig : public LobbyCaseRig
{
public:
    // An in-process service with the given limits; no games until AddGame.
    explicit ServiceRig(LobbyServiceLimits limits = {}, int games = kUsers) : ServiceRig(nullptr, limits, games) {}
    // The same on the store given (null: SQLite in the rig's folder).
    ServiceRig(std::unique_ptr<LobbyStore> store, LobbyServiceLimits limits, int games) : m_serviceKeys(NewKeys())
    {
        std::string error;
        if (!store)
        {
            store = OpenSqliteLobbyStore(folder / "lobby.sqlite3", error);
            EXPECT_TRUE(store) << error;
        }
        service = std::make_unique<LobbyService>(m_serviceKeys, std::move(store), limits);
        EXPECT_TRUE(service->Listen("127.0.0.1", 0, error)) << error;
        for (int i = 0; i < games; ++i)
        {
            AddGame(0x0110000100000010ull + static_cast<uint64_t>(i), "user " + std::to_string(i));
        }
        Pump();
    }

    NetworkPlatformServices& AddGame(uint64_t user, const std::string& name, const TicketKeys& identity = NewKeys())
    {
        m_games.push_back(std::make_unique<NetworkPlatformServices>("127.0.0.1", service->GetPort(),
                                                                    m_serviceKeys.publicKey, identity, user, name));
        return *m_games.back();
    }

    PlatformServices& User(int index) override { return Game(index); }
    NetworkPlatformServices& Game(int index) { return *m_games.at(static_cast<size_t>(index)); }
    const TicketKeys& ServiceKeys() const { return m_serviceKeys; }

    // The game ends (its services are destroyed).
    void DropGame(int index) { m_games.at(static_cast<size_t>(index)).reset(); }
    void Step()
    {
        service->Poll(1);
        for (auto& game : m_games)
        {
            if (game)
                game->RunCallbacks();
        }
    }
    void Pump() override
    {
        ASSERT_TRUE(PumpUntil([this] { Step(); },
                              [this]
                              {
                                  for (auto& game : m_games)
                                  {
                                      if (game && !game->IsIdle())
                                          return false;
                                  }
                                  return service->IsIdle();
                              }));
    }

    TemporaryFolder folder;
    std::unique_ptr<LobbyService> service;

private:
    TicketKeys m_serviceKeys;
    std::vector<std::unique_ptr<NetworkPlatformServices>> m_games;
};
