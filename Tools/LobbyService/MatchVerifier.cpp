/*
 * Carries a ranked match from its recording to a verdict. Start comes first: it writes the record,
 * turns away matches that cannot be rated and otherwise launches the replay worker. Check polls
 * and Finish waits, and both end in Conclude, which parses the worker's output, fits its placings
 * to the seats and calls RateMatch. Once the verdict is no longer Running, Check and Finish just
 * return it, so they do not rate a match twice. FindKeptMatchFiles reads back the file names the
 * constructor forms.
 */
#include "LobbyService/MatchVerifier.h"

#include "online/GameSetup.h"

#include "Core/ByteReader.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace
{
constexpr size_t kMaxWorkerOutput = 16u << 20;

// Reads at most the first 16 MiB, so a huge log cannot take unbounded memory. A file that does not
// open gives an empty string, in which no MatchEnd line is found.
std::string ReadKeptOutput(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string text(kMaxWorkerOutput, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Cuts the buffer to what was really read; a shorter file would otherwise end in zero bytes.
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}
} // namespace

const char* VerdictName(Verdict verdict)
{
    switch (verdict)
    {
    case Verdict::Running:
        return "running";
    case Verdict::Rated:
        return "rated";
    case Verdict::Tampered:
        return "tampered";
    case Verdict::OverLimit:
        return "over-limit";
    case Verdict::OtherBuild:
        return "other-build";
    case Verdict::Unreadable:
        return "unreadable";
    case Verdict::ReplayFailed:
        return "replay-failed";
    case Verdict::ReplayKilled:
        return "replay-killed";
    case Verdict::StoreFailed:
        return "store-failed";
    }
    return "unknown";
}

// Scans all the output, and a MatchEnd line that does not parse refuses the whole of it. A list of
// [2,0,3] gives 2, 0 and 3. Use placings only on true: a second MatchEnd line returns false with
// the first one's values still in place.
bool ReadReplayPlacings(const std::string& output, std::vector<int32_t>& placings)
{
    placings.clear();
    static const std::string kEnd = "{\"event\":\"MatchEnd\"";
    static const std::string kPlacings = "\"placings\":[";
    static const std::string kWinner = "\"winner\":";
    std::istringstream lines(output);
    std::string line;
    bool found = false;
    while (std::getline(lines, line))
    {
        if (line.compare(0, kEnd.size(), kEnd) != 0)
            continue;
        // A replay that stopped before one player was left names no winner: no peer rates such a
        // match, so neither does the service.
        const size_t winner = line.find(kWinner);
        // Only a digit right after the key counts as a winner, so a null or negative value is
        // refused.
        if (winner == std::string::npos || winner + kWinner.size() >= line.size() ||
            line[winner + kWinner.size()] < '0' || line[winner + kWinner.size()] > '9')
            return false;
        const size_t at = line.find(kPlacings);
        // A missing list and one never closed, as in output cut off mid-line, both leave end at
        // npos.
        const size_t end = at == std::string::npos ? at : line.find(']', at);
        if (end == std::string::npos)
            return false;
        std::vector<int32_t> read;
        std::istringstream list(line.substr(at + kPlacings.size(), end - at - kPlacings.size()));
        std::string item;
        while (std::getline(list, item, ','))
        {
            // One to three digits and nothing else, so stoi can neither throw nor overflow; a
            // space or a minus sign refuses the output.
            if (item.empty() || item.size() > 3 || item.find_first_not_of("0123456789") != std::string::npos)
                return false;
            read.push_back(std::stoi(item));
        }
        // One end only: a second is not a replay of one match.
        if (found || read.empty())
            return false;
        placings = std::move(read);
        found = true;
    }
    return found;
}

// Seats are filled by player index, not slot. With turn order 2, 0, 1 and slots 0, 1 and 3 seated,
// slot 0 is player 2, slot 1 player 0 and slot 3 player 1; placings 0, 3, 2 then give slot 0 place
// 2. After some failures seats is partly filled, so use it only on true.
bool SeatsOfReplayedMatch(const std::vector<uint8_t>& startData, const std::vector<int32_t>& placings,
                          std::vector<RatedSeat>& seats)
{
    seats.clear();
    ByteReader reader(startData.data(), startData.size());
    GameSetup setup;
    Vector<int32_t> turnOrder;
    uint64_t seed = 0;
    if (!ReadMatchStartData(reader, setup, turnOrder, seed) || turnOrder.Size() != placings.size())
        return false;
    // The replay tells placings by player, and the match puts the n-th seated slot at player
    // turnOrder[n], as every peer builds it.
    seats.assign(placings.size(), RatedSeat{});
    std::vector<bool> filled(placings.size(), false);
    uint32_t seated = 0;
    for (uint32_t slot = 0; slot < GameSetup::kNumSlots; ++slot)
    {
        const GameSetupPlayer* player = setup.GetSlot(slot).GetPlayer();
        if (player == nullptr)
            continue;
        if (seated >= turnOrder.Size())
            return false;
        const int32_t index = turnOrder[seated++];
        // Refuses an index out of range or used twice. Together with the count check after the
        // loop, this gives each player index exactly one seat.
        if (index < 0 || static_cast<size_t>(index) >= placings.size() || filled[static_cast<size_t>(index)])
            return false;
        filled[static_cast<size_t>(index)] = true;
        const int32_t placing = placings[static_cast<size_t>(index)];
        // A placing is set at elimination only: 0 is the winner or one still standing.
        seats[static_cast<size_t>(index)] = RatedSeat{player->GetSteamId(), placing != 0, placing};
    }
    // With fewer seated slots than placings, the seats left at their defaults would pass for
    // computers still standing.
    if (seated != placings.size())
    {
        seats.clear();
        return false;
    }
    return true;
}

// The map key sorts by serial as a number, so 9 comes before 10, and the stem keeps apart lobbies
// that share a serial. A folder that cannot be opened gives an empty list.
std::vector<KeptMatchFiles> FindKeptMatchFiles(const std::string& folder)
{
    // Runs before serials were kept across runs may have used one serial in several lobbies.
    std::map<std::pair<uint64_t, std::string>, KeptMatchFiles> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    {
        const std::string name = entry.path().filename().string();
        const std::string extension = entry.path().extension().string();
        if (name.rfind("match-", 0) != 0 || (extension != ".record" && extension != ".log"))
            continue;
        // 6 is the length of the prefix: match-12-7.record leaves 12-7, which is lobby 12 and
        // serial 7.
        const std::string stem = name.substr(6, name.size() - 6 - extension.size());
        const size_t dash = stem.find('-');
        uint64_t lobby = 0, serial = 0;
        const char* end = stem.data() + stem.size();
        if (dash == std::string::npos || dash == 0 ||
            std::from_chars(stem.data(), stem.data() + dash, lobby).ptr != stem.data() + dash ||
            dash + 1 == stem.size() || std::from_chars(stem.data() + dash + 1, end, serial).ptr != end)
            continue;
        // A match's record and log meet in one entry. Both paths are set even when only one of the
        // files exists.
        KeptMatchFiles& files = found[{serial, stem}];
        const std::string stemPath = folder + "/match-" + stem;
        files.serial = serial;
        files.record = stemPath + ".record";
        files.output = stemPath + ".log";
    }
    std::vector<KeptMatchFiles> kept;
    for (auto& [key, files] : found)
        kept.push_back(std::move(files));
    return kept;
}

// The recording must not be null. The stem reads m_recording because the parameter is empty after
// the move.
MatchVerification::MatchVerification(const VerifierSettings& settings, std::unique_ptr<MatchRecording> recording,
                                     uint64_t serial)
    : m_settings(settings), m_recording(std::move(recording))
{
    const std::string stem = m_settings.folder + "/match-" + std::to_string(m_recording->lobby) + "-" +
                             std::to_string(serial);
    m_recordPath = stem + ".record";
    m_outputPath = stem + ".log";
}

Verdict MatchVerification::Start()
{
    ReplayRecord record;
    std::string error;
    bool made = MakeReplayRecord(*m_recording, m_settings.serviceBuild, record, error);
    // Filled even when no record could be made, from the members listed by then; a match over its
    // limit lists none.
    for (const RecordedMember& member : record.members)
        m_users.push_back(member.userId);
    // Kept whatever the verdict, for diagnosis.
    if (made && !WriteReplayRecordFile(m_recordPath, record, error))
        made = false;
    // The order picks the reason given: tampering comes before the limit, and both before
    // Unreadable, because an over-limit recording never makes a record and would otherwise be
    // named that.
    if (m_recording->tampered)
        return m_verdict = Verdict::Tampered;
    if (m_recording->overLimit)
        return m_verdict = Verdict::OverLimit;
    if (!made)
        return m_verdict = Verdict::Unreadable;
    if (!AllMembersRanBuild(record, m_settings.serviceBuild))
        return m_verdict = Verdict::OtherBuild;
    if (!m_worker.Start(m_settings.replayProgram, {"--replay", m_recordPath}, m_outputPath, m_settings.limits, error))
        return m_verdict = Verdict::ReplayFailed;
    return m_verdict = Verdict::Running;
}

Verdict MatchVerification::Conclude(ReplayOutcome outcome, LobbyStore& store, const RatingBoards& boards)
{
    // A killed worker and a refused command are sorted out first; the general exit status test
    // further down would report the latter as a failed replay.
    if (outcome == ReplayOutcome::OverLimit)
        return m_verdict = Verdict::ReplayKilled;
    // A command out of its sender's turn: the peers refused it and played on, but the match was
    // not played fair, as with a relay that does not match its sender's copy.
    if (m_worker.GetExitStatus() == kReplayRefusedCommands)
        return m_verdict = Verdict::Tampered;
    std::vector<int32_t> placings;
    std::vector<RatedSeat> seats;
    // Evaluated left to right: the log is read only after exit status 0, and the placings are
    // filled before the seats are built from them.
    if (m_worker.GetExitStatus() != 0 || !ReadReplayPlacings(ReadKeptOutput(m_outputPath), placings) ||
        !SeatsOfReplayedMatch(m_recording->startData, placings, seats))
        return m_verdict = Verdict::ReplayFailed;
    // False from RateMatch means nothing was written, whether the seat count is not rated or the
    // store failed.
    return m_verdict = RateMatch(store, seats, boards) ? Verdict::Rated : Verdict::StoreFailed;
}

// May be polled repeatedly: it returns Running until the worker ends, and the call that sees the
// end also does the rating.
Verdict MatchVerification::Check(LobbyStore& store, const RatingBoards& boards)
{
    if (m_verdict != Verdict::Running)
        return m_verdict;
    const ReplayOutcome outcome = m_worker.Check();
    return outcome == ReplayOutcome::Running ? m_verdict : Conclude(outcome, store, boards);
}

// Only asks the worker; the verdict stays Running until Check or Finish takes the outcome.
bool MatchVerification::IsReplayDone()
{
    return m_verdict != Verdict::Running || m_worker.Check() != ReplayOutcome::Running;
}

Verdict MatchVerification::Finish(LobbyStore& store, const RatingBoards& boards)
{
    if (m_verdict != Verdict::Running)
        return m_verdict;
    return Conclude(m_worker.Wait(), store, boards);
}
