#pragma once
// A twin of an online match's host for tests and benchmarks: one game plays every person's seat with
// the online peer's seat player, keeps each command as it would send it to the other peers, with its
// sender, as the lobby service records it, and tells its turns as the peers do.
#include "MatchRunner/FixedFrameController.h"
#include "MatchRunner/HeadlessContent.h"
#include "MatchRunner/MatchReplay.h"
#include "OnlinePeer/PeerMatch.h"
#include "ReplayRecord/ReplayRecord.h"

#include "Core/OwnedPtr.h"
#include "app/Game.h"
#include "app/MatchTranscript.h"
#include "events/EventQueue.h"
#include "lobby/OnlineSystem.h"
#include "match/RematchRequest.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "online/GameSetup.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Four players on a small board, as the peers' matches in tests.
constexpr int32_t kReplayLevel = 24;
constexpr uint64_t kFirstUser = 7001;
constexpr uint64_t kReplaySeed = 0x5EED0001ull;

HeadlessContent& Content()
{
    static HeadlessContent* content = [] {
        auto* loaded = new HeadlessContent();
        if (!loaded->Load(DefaultRootPackage(nullptr), "the recording twin", stderr))
        {
            std::abort();
        }
        return loaded;
    }();
    return *content;
}

// Keeps what the match would send to the other peers, with its sender, as the service's record.
class RecordingController : public FixedFrameController
{
public:
    RecordingController(const MatchSetupRecord& start, ReplayRecord& record)
        : FixedFrameController(start), m_record(record)
    {
    }
    void SendToPeers(const void* bytes, size_t size) override
    {
        const MatchSession& session = *GetMatchSession();
        const uint64_t sender = session.GetPlayer(session.GetCurrentPlayer())->GetNetworkId();
        for (size_t m = 0; m < m_record.members.size(); ++m)
        {
            if (m_record.members[m].userId == sender)
            {
                const auto* data = static_cast<const uint8_t*>(bytes);
                m_record.entries.push_back(
                    {RecordedKind::Message, static_cast<uint8_t>(m), std::vector<uint8_t>(data, data + size)});
                return;
            }
        }
        problem = "a command of no member, sender " + std::to_string(sender);
    }

    std::string problem;

private:
    ReplayRecord& m_record;
};

struct RecordedMatch
{
    ReplayRecord record;
    // The recording game's event lines.
    std::vector<std::string> lines;
    // Updates of the match, each 1/30 s of its clock.
    uint64_t passes = 0;
    // Empty when the match was recorded as asked.
    std::string problem;
};

// The record's members and match start of a match on the small board, and the setup it was made
// from (the caller's).
GameSetup* StartRecord(const std::vector<int32_t>& seats, const std::vector<int32_t>& turnOrder, int32_t leaver,
                       ReplayRecord& record, Vector<int32_t>& order, int32_t level = kReplayLevel)
{
    Vector<int32_t> unused;
    GameSetup* setup = CreateComputerMatchSetup(level, seats, unused);
    for (const int32_t index : turnOrder)
    {
        order.PushBack(index);
    }
    for (uint32_t seat = 0; seat < seats.size(); ++seat)
    {
        if (seats[seat] < 0)
        {
            setup->GetSlot(seat).GetPlayer()->SetSteamId(kFirstUser + seat);
            record.members.push_back({kFirstUser + seat, seat, 5, 1});
        }
    }
    if (leaver >= 0)
    {
        setup->GetSlot(static_cast<uint32_t>(leaver)).SetKind(kSlotPublicOnline);
    }
    Vector<uint8_t> start;
    WriteMatchStartData(*setup, order, kReplaySeed, start);
    record.matchStart.assign(start.Begin(), start.Begin() + start.Size());
    record.serviceBuild = 5;
    return setup;
}

size_t TurnsTold(const char* buffer, size_t size)
{
    size_t turns = 0;
    const std::string text(buffer != nullptr ? buffer : "", size);
    for (size_t at = text.find("MatchTranscript"); at != std::string::npos; at = text.find("MatchTranscript", at + 1))
    {
        ++turns;
    }
    return turns;
}

// seats: a computer level per seat, negative for a person. leaver: a person's seat played from
// elsewhere, as the host has it, whose member leaves once leaveAfter turns have been told and before
// its own turn (it sends nothing); -1 for none.
RecordedMatch RecordMatch(const std::vector<int32_t>& seats, const std::vector<int32_t>& turnOrder, int32_t leaver,
                          size_t leaveAfter, uint32_t maxTurns, int32_t level = kReplayLevel)
{
    RecordedMatch recorded;
    ReplayRecord& record = recorded.record;
    HeadlessContent& content = Content();
    Vector<int32_t> order;
    GameSetup* setup = StartRecord(seats, turnOrder, leaver, record, order, level);
    const uint64_t seed = kReplaySeed;

    OnlineSystem online;
    Game game;
    PrepareHeadlessOnlineGame(game, online);
    auto* controller = new RecordingController(DrawOnlineMatchStart(seed), record);
    OwnedPtr<MatchController> owned(controller);
    controller->SetResourceScope(content.GetScope());
    // The host's own view: its setup's kinds as stored, every person's seat played here.
    if (!controller->SetUpFromGameSetup(&game, setup, order, -1, true, seed, 0, 0))
    {
        recorded.problem = "the setup makes no match";
        return recorded;
    }
    game.StartMatch(owned);
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    {
        PeerMatch match(game, online, 0, maxTurns, out);
        const MatchSession& session = *controller->GetMatchSession();
        bool left = leaver < 0;
        for (uint64_t pass = 0; !match.IsDone() && pass < 2000000; ++pass)
        {
            recorded.passes = pass + 1;
            controller->SetFrameSeconds(1.0f / 30.0f);
            controller->Update();
            // Announced between updates, before the seat player plays the idle turn.
            const uint64_t leaving = kFirstUser + static_cast<uint64_t>(leaver);
            std::fflush(out);
            if (!left && TurnsTold(buffer, size) >= leaveAfter &&
                session.GetPlayer(session.GetCurrentPlayer())->GetNetworkId() != leaving &&
                controller->GetEventQueue()->IsCurrentPlayerIdle())
            {
                left = true;
                controller->OnMemberLeft(leaving);
                // Its machine is gone: no end of its transcript will come.
                match.OnSequenced(leaving, kRematchChannel);
                for (size_t m = 0; m < record.members.size(); ++m)
                {
                    if (record.members[m].userId == leaving)
                    {
                        record.entries.push_back({RecordedKind::Departure, static_cast<uint8_t>(m), {}});
                    }
                }
            }
            match.Update(pass, 0);
            if (match.IsWaitingOnOthers())
            {
                std::this_thread::yield();
            }
        }
        if (!match.IsDone() || !left)
        {
            recorded.problem = "the match did not end, or its member did not leave";
        }
        if (!controller->problem.empty())
        {
            recorded.problem = controller->problem;
        }
    }
    game.SetOnlineSystem(nullptr);
    std::fclose(out);
    std::istringstream lines(std::string(buffer, size));
    for (std::string line; std::getline(lines, line);)
    {
        recorded.lines.push_back(line);
    }
    std::free(buffer);
    return recorded;
}

} // namespace
