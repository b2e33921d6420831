// Online matches recorded as the lobby service records them, then played again by the built tool:
// the game that records plays every person's seat with the online peer's seat player, keeps each
// command as it would send it, and tells its turns as the peers do.
#include "MatchRunner/FixedFrameController.h"
#include "MatchRunner/HeadlessContent.h"
#include "MatchRunner/MatchReplay.h"
#include "OnlinePeer/PeerMatch.h"
#include "ReplayRecord/ReplayRecord.h"

#include "Core/OwnedPtr.h"
#include "app/Game.h"
#include "app/MatchTranscript.h"
#include "events/EventQueue.h"
#include "match/RematchRequest.h"
#include "lobby/OnlineSystem.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "online/GameSetup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
const std::string kReplayTool = std::string(VELLMOOR_BINARY_DIR) + "/bin/vellmoor-sim";
// Four players on a small board, as the peers' matches in tests.
constexpr int32_t kReplayLevel = 24;
constexpr uint32_t kReplayTurns = 6;
constexpr uint64_t kFirstUser = 7001;
constexpr uint64_t kReplaySeed = 0x5EED0001ull;

HeadlessContent& Content()
{
    static HeadlessContent* content = [] {
        auto* loaded = new HeadlessContent();
        EXPECT_TRUE(loaded->Load(DefaultRootPackage(nullptr), "sim_tests", stderr));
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
        ADD_FAILURE() << "a command of no member, sender " << sender;
    }

private:
    ReplayRecord& m_record;
};

struct RecordedMatch
{
    ReplayRecord record;
    // The recording game's event lines.
    std::vector<std::string> lines;
};

std::vector<std::string> Lines(const std::string& text, const char* event)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        if (line.find(std::string("\"event\":\"") + event + "\"") != std::string::npos)
        {
            lines.push_back(line);
        }
    }
    return lines;
}

// The result line up to its turn count: the fields the peers and the replay share.
std::string Result(const std::vector<std::string>& ends)
{
    if (ends.size() != 1)
    {
        return "no single result";
    }
    return ends[0].substr(0, ends[0].find(",\"", ends[0].find("\"turns\"")));
}

// The record's members and match start of a match on the small board, and the setup it was made
// from (the caller's).
GameSetup* StartRecord(const std::vector<int32_t>& seats, const std::vector<int32_t>& turnOrder, int32_t leaver,
                       ReplayRecord& record, Vector<int32_t>& order)
{
    Vector<int32_t> unused;
    GameSetup* setup = CreateComputerMatchSetup(kReplayLevel, seats, unused);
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
                          size_t leaveAfter)
{
    RecordedMatch recorded;
    ReplayRecord& record = recorded.record;
    HeadlessContent& content = Content();
    Vector<int32_t> order;
    GameSetup* setup = StartRecord(seats, turnOrder, leaver, record, order);
    const uint64_t seed = kReplaySeed;

    OnlineSystem online;
    Game game;
    game.SetOnlineSystem(&online);
    game.SetState(kGameStateInMatch);
    game.SetUntimedPlans(true);
    game.SetPlansWithinTheFrame(true);
    auto* controller = new RecordingController(DrawOnlineMatchStart(seed), record);
    OwnedPtr<MatchController> owned(controller);
    controller->SetResourceScope(content.GetScope());
    // The host's own view: its setup's kinds as stored, every person's seat played here.
    EXPECT_TRUE(controller->SetUpFromGameSetup(&game, setup, order, -1, true, seed, 0, 0));
    game.StartMatch(owned);
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    {
        PeerMatch match(game, online, 0, kReplayTurns, out);
        const MatchSession& session = *controller->GetMatchSession();
        bool left = leaver < 0;
        for (uint64_t pass = 0; !match.IsDone() && pass < 2000000; ++pass)
        {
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
        EXPECT_TRUE(match.IsDone());
        EXPECT_TRUE(left);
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

class TemporaryRecordFolder
{
public:
    TemporaryRecordFolder()
    {
        char name[] = "/tmp/vellmoor-replay-XXXXXX";
        if (mkdtemp(name) != nullptr)
        {
            m_path = name;
        }
    }
    ~TemporaryRecordFolder() { std::system(("rm -rf '" + m_path + "'").c_str()); }
    TemporaryRecordFolder(const TemporaryRecordFolder&) = delete;
    TemporaryRecordFolder& operator=(const TemporaryRecordFolder&) = delete;
    std::string Path(const char* name) const { return m_path + "/" + name; }

private:
    std::string m_path = "/nonexistent";
};

struct ReplayRun
{
    int code = -1;
    std::string out;
    std::string err;
};

ReplayRun Replay(const std::string& arguments)
{
    TemporaryRecordFolder folder;
    const std::string errors = folder.Path("err");
    ReplayRun run;
    std::FILE* pipe = popen((kReplayTool + " " + arguments + " 2>" + errors).c_str(), "r");
    if (pipe == nullptr)
    {
        return run;
    }
    char chunk[4096];
    for (size_t n = 0; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
    {
        run.out.append(chunk, n);
    }
    const int status = pclose(pipe);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (std::FILE* file = std::fopen(errors.c_str(), "r"))
    {
        for (size_t n = 0; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        {
            run.err.append(chunk, n);
        }
        std::fclose(file);
    }
    return run;
}

ReplayRun ReplayRecorded(const ReplayRecord& record, const std::string& more = "")
{
    TemporaryRecordFolder folder;
    const std::string path = folder.Path("match.rec");
    std::string error;
    EXPECT_TRUE(WriteReplayRecordFile(path, record, error)) << error;
    return Replay("--replay " + path + " " + more);
}

// Three people and the room's computer, in a turn order of the host's choosing; the person of seat
// 0, third to play, leaves in the second turn, and the rest play on without it.
const RecordedMatch& FourSeatMatch()
{
    static const RecordedMatch recorded = RecordMatch({-1, -1, 0, -1}, {2, 0, 3, 1}, 0, 1);
    return recorded;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
    {
        text += line + "\n";
    }
    return text;
}

TEST(SimReplay, ARecordedMatchReplaysTheTurnsItsPeerToldWithTheDepartureWhereItWasAnnounced)
{
    const RecordedMatch& recorded = FourSeatMatch();
    const std::string told = Joined(recorded.lines);
    ASSERT_EQ(kReplayTurns, Lines(told, "MatchTranscript").size()) << told;
    const std::vector<RecordedEntry>& entries = recorded.record.entries;
    const auto departure = std::find_if(entries.begin(), entries.end(),
                                        [](const RecordedEntry& entry) { return entry.kind == RecordedKind::Departure; });
    ASSERT_NE(entries.end(), departure);
    ASSERT_NE(entries.begin(), departure);
    ASSERT_NE(entries.end() - 1, departure);

    const ReplayRun run = ReplayRecorded(recorded.record, "--max-turns " + std::to_string(kReplayTurns));
    EXPECT_EQ(0, run.code) << run.err;
    EXPECT_EQ(Lines(told, "MatchTranscript"), Lines(run.out, "MatchTranscript"));
    EXPECT_EQ(Result(Lines(told, "MatchEnd")), Result(Lines(run.out, "MatchEnd")));

    // Without it the leaver's turn waits for its commands, and the next command is another's.
    ReplayRecord kept = recorded.record;
    kept.entries.erase(kept.entries.begin() + (departure - entries.begin()));
    const ReplayRun without = ReplayRecorded(kept, "--max-turns " + std::to_string(kReplayTurns));
    EXPECT_EQ(kReplayDiverged, without.code) << without.err;
    EXPECT_NE(std::string::npos, without.err.find("not its turn")) << without.err;
}

TEST(SimReplay, AnAlteredCommandDepartsFromTheRecord)
{
    const ReplayRecord& honest = FourSeatMatch().record;
    size_t first = 0;
    while (honest.entries[first].kind != RecordedKind::Message)
    {
        ++first;
    }
    struct Case
    {
        const char* what;
        ReplayRecord record;
        const char* said;
    };
    std::vector<Case> cases;
    cases.push_back({"a command sent as another member", honest, "not its turn"});
    cases.back().record.entries[first].member = (honest.entries[first].member + 1) % honest.members.size();
    cases.push_back({"a command that is none", honest, "shorter than its header"});
    cases.back().record.entries[first].bytes.assign(3, 0xEE);
    for (const Case& c : cases)
    {
        const ReplayRun run = ReplayRecorded(c.record);
        EXPECT_EQ(kReplayDiverged, run.code) << c.what << ": " << run.err;
        EXPECT_NE(std::string::npos, run.err.find(c.said)) << c.what << ": " << run.err;
    }
}

// Without playing a match: records that end before any command, or cannot be played at all.
TEST(SimReplayRecord, ARecordThatCannotBePlayedIsToldWithStatusThree)
{
    ReplayRecord honest;
    Vector<int32_t> order;
    delete StartRecord({-1, -1, 0, -1}, {0, 1, 2, 3}, -1, honest, order);
    struct Case
    {
        const char* what;
        ReplayRecord record;
        int code;
        const char* said;
    };
    std::vector<Case> cases;
    // Nothing recorded: the match waits on the first person, and the replay ends there.
    cases.push_back({"no entries", honest, 0, ""});
    cases.push_back({"a member in no seat of the start", honest, kReplayRecordError, "is not in seat 1"});
    cases.back().record.members[1].userId = 99;
    cases.push_back({"a start that does not read", honest, kReplayRecordError, "does not read"});
    cases.back().record.matchStart.resize(honest.matchStart.size() / 2);
    for (const Case& c : cases)
    {
        const ReplayRun run = ReplayRecorded(c.record);
        EXPECT_EQ(c.code, run.code) << c.what << ": " << run.err;
        EXPECT_NE(std::string::npos, run.err.find(c.said)) << c.what << ": " << run.err;
        if (c.code == 0)
        {
            EXPECT_EQ("{\"event\":\"MatchEnd\",\"winner\":-1,\"placings\":[0,0,0,0],\"turns\":0,\"entries\":0,\"of\":0}\n",
                      run.out);
        }
    }

    // Bytes that are no record, or no file: refused before any game data is read.
    TemporaryRecordFolder folder;
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(WriteReplayRecord(honest, bytes, error)) << error;
    bytes.resize(bytes.size() - 1);
    const std::string cut = folder.Path("cut.rec");
    std::FILE* file = std::fopen(cut.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    for (const std::string& path : {cut, folder.Path("absent.rec")})
    {
        const ReplayRun run = Replay("--replay " + path + " --package /nonexistent");
        EXPECT_EQ(kReplayRecordError, run.code) << path << ": " << run.err;
        EXPECT_NE(std::string::npos, run.err.find(path)) << run.err;
    }
}
} // namespace
