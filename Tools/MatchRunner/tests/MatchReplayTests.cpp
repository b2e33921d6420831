// Online matches recorded by the host's twin as the lobby service records them, then played again by
// the built tool.
#include "MatchRunner/MatchReplay.h"
#include "MatchRunner/tests/RecordingTwin.h"
#include "ReplayRecord/ReplayRecord.h"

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
constexpr uint32_t kReplayTurns = 6;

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
    static const RecordedMatch recorded = RecordMatch({-1, -1, 0, -1}, {2, 0, 3, 1}, 0, 1, kReplayTurns);
    EXPECT_EQ("", recorded.problem);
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

    // Without it the leaver's turn waits for its commands, and every later command is another's,
    // refused as the peers would.
    ReplayRecord kept = recorded.record;
    kept.entries.erase(kept.entries.begin() + (departure - entries.begin()));
    const ReplayRun without = ReplayRecorded(kept, "--max-turns " + std::to_string(kReplayTurns));
    EXPECT_EQ(kReplayRefusedCommands, without.code) << without.err;
    EXPECT_NE(std::string::npos, without.err.find("not its sender's turn")) << without.err;
}

// Two seats on the two-player level; the member of seat 1 leaves in the first turn. At its next
// turn it goes out as a deserter, still holding its land, and the host wins: the match ends there
// for the host and for the replay alike.
TEST(SimReplay, ATwoSeatMatchAMemberLeavesEndsAtItsNextTurnInThePeerAndTheReplay)
{
    const RecordedMatch recorded = RecordMatch({-1, -1}, {0, 1}, 1, 0, 0, 4);
    ASSERT_EQ("", recorded.problem);
    const std::string told = Joined(recorded.lines);
    const std::vector<std::string> end = Lines(told, "MatchEnd");
    ASSERT_EQ(1u, end.size()) << told;
    EXPECT_NE(std::string::npos, end[0].find("\"winner\":0,\"placings\":[0,1]")) << end[0];

    const ReplayRun run = ReplayRecorded(recorded.record);
    EXPECT_EQ(0, run.code) << run.err;
    EXPECT_EQ(Lines(told, "MatchTranscript"), Lines(run.out, "MatchTranscript"));
    EXPECT_EQ(Result(end), Result(Lines(run.out, "MatchEnd")));

    // The service sees none of the host's commands after the departure: nobody is left to be sent
    // them. The replay still reaches the host's result.
    ReplayRecord seen = recorded.record;
    const auto departure = std::find_if(seen.entries.begin(), seen.entries.end(),
                                        [](const RecordedEntry& entry) { return entry.kind == RecordedKind::Departure; });
    ASSERT_NE(seen.entries.end(), departure);
    seen.entries.erase(departure + 1, seen.entries.end());
    const ReplayRun unseen = ReplayRecorded(seen);
    EXPECT_EQ(0, unseen.code) << unseen.err;
    const std::vector<std::string> unseenEnd = Lines(unseen.out, "MatchEnd");
    ASSERT_EQ(1u, unseenEnd.size()) << unseen.out;
    EXPECT_NE(std::string::npos, unseenEnd[0].find("\"winner\":0,\"placings\":[0,1]")) << unseenEnd[0];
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
    cases.push_back({"a command sent as another member", honest, "sender does not play that slot"});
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

// A member's command sent again in another member's turn, as a hostile peer would: the replay
// refuses it where every peer did, plays on to the same turns, and says so by its status, on which
// the service keeps the match unrated.
TEST(SimReplay, ACommandOutOfItsSendersTurnIsRefusedAndTheMatchPlaysOn)
{
    const RecordedMatch& recorded = FourSeatMatch();
    const std::vector<RecordedEntry>& entries = recorded.record.entries;
    size_t first = 0;
    while (entries[first].kind != RecordedKind::Message)
    {
        ++first;
    }
    size_t other = first + 1;
    while (other < entries.size() &&
           (entries[other].kind != RecordedKind::Message || entries[other].member == entries[first].member))
    {
        ++other;
    }
    ASSERT_LT(other, entries.size());
    ReplayRecord hostile = recorded.record;
    // Where the other member's first command waits on it: in that member's turn.
    hostile.entries.insert(hostile.entries.begin() + static_cast<std::ptrdiff_t>(other), entries[first]);
    const std::string turns = "--max-turns " + std::to_string(kReplayTurns);
    const ReplayRun honest = ReplayRecorded(recorded.record, turns);
    const ReplayRun run = ReplayRecorded(hostile, turns);
    EXPECT_EQ(kReplayRefusedCommands, run.code) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("not its sender's turn")) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("1 commands refused")) << run.err;
    EXPECT_EQ(Lines(honest.out, "MatchTranscript"), Lines(run.out, "MatchTranscript"));
    EXPECT_EQ(Result(Lines(honest.out, "MatchEnd")), Result(Lines(run.out, "MatchEnd")));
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
