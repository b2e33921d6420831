#include "MatchRunner/MatchReplay.h"

#include "MatchRunner/EventTranscript.h"
#include "MatchRunner/FixedFrameController.h"
#include "MatchRunner/HeadlessContent.h"
#include "ReplayRecord/ReplayRecord.h"

#include "Core/ByteReader.h"
#include "Core/PausableTimer.h"
#include "app/Game.h"
#include "app/MatchTranscript.h"
#include "events/EventPacket.h"
#include "events/EventQueue.h"
#include "events/TurnEvents.h"
#include "lobby/OnlineSystem.h"
#include "lobby/RoomSeats.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Rules.h"
#include "online/GameSetup.h"

#include <limits>
#include <memory>
#include <string>

namespace
{
// The peers' pass: every clock of theirs steps by 1/30 s.
constexpr float kReplayFrameSeconds = 1.0f / 30.0f;
// Frames in which neither a turn ends nor an entry is played before the replay is called stuck: ten
// minutes of match time, far beyond any turn's animations.
constexpr uint64_t kReplayStillFrames = 30ull * 600;

// The setup the record's match-start data makes, its members each in the seat the record says, none
// of them a computer's.
bool ReadRecordedStart(const ReplayRecord& record, GameSetup& setup, Vector<int32_t>& order, uint64_t& seed,
                       std::string& error)
{
    ByteReader reader(record.matchStart.data(), record.matchStart.size());
    if (!ReadMatchStartData(reader, setup, order, seed) || reader.Remaining() != 0)
    {
        error = "the match-start data does not read";
        return false;
    }
    for (const RecordedMember& member : record.members)
    {
        if (FindSeatOfMember(setup, member.userId) != static_cast<int32_t>(member.seat))
        {
            error = "member " + std::to_string(member.userId) + " is not in seat " + std::to_string(member.seat) +
                    " of the match start";
            return false;
        }
        const int32_t kind = setup.GetSlot(member.seat).GetKind();
        if (kind >= kSlotComputerBeginner && kind <= kSlotComputerExpert)
        {
            error = "member " + std::to_string(member.userId) + " holds a computer's seat";
            return false;
        }
    }
    return true;
}

// A person's turn that waits for its next command; one who has left sends none, and its turn moves
// on by itself.
bool WaitsOnPerson(MatchController& controller, const MatchSession& session)
{
    const Player* current = session.GetPlayer(session.GetCurrentPlayer());
    return controller.IsPlaying() && current != nullptr && current->IsRemoteHuman() && !current->HasLeft() &&
           !session.IsEndPending() && controller.GetEventQueue()->IsCurrentPlayerIdle();
}

// Whether any person is still in the match to send a command.
bool PersonInPlay(const MatchSession& session)
{
    for (uint32_t i = 0; i < session.GetNumPlayers(); ++i)
    {
        const Player& player = *session.GetPlayer(i);
        if (player.IsRemoteHuman() && !player.HasLeft() && !player.IsEliminated() && !player.IsKilled())
        {
            return true;
        }
    }
    return false;
}

// Whether the host is the only one still in besides players who left and are not out yet. The
// host's commands from then on reached nobody and are in no record; they cannot change the result:
// each one who left goes out at its next turn, and the host wins.
bool OnlyHostAgainstLeavers(const MatchSession& session, uint64_t host)
{
    bool leaverIn = false;
    for (uint32_t i = 0; i < session.GetNumPlayers(); ++i)
    {
        const Player& player = *session.GetPlayer(i);
        if (player.IsEliminated() || player.IsKilled())
        {
            continue;
        }
        if (player.IsRemoteHuman() && player.HasLeft())
        {
            leaverIn = true;
        }
        else if (!player.IsRemoteHuman() || player.GetNetworkId() != host)
        {
            return false;
        }
    }
    return leaverIn;
}

class Replay
{
public:
    Replay(const ReplayRecord& record, Game& game, FixedFrameController& controller, std::FILE* out, std::FILE* err)
        : m_record(record), m_game(game), m_controller(controller), m_session(*controller.GetMatchSession()),
          m_out(out), m_err(err)
    {
    }

    int Play(uint32_t maxTurns)
    {
        EventTranscript transcript(m_controller, m_session.GetNumPlayers(), m_out);
        if (!transcript.IsOpen())
        {
            std::fprintf(m_err, "vellmoor-sim: no memory for the transcript\n");
            return 1;
        }
        const uint32_t limit = maxTurns != 0 ? maxTurns : std::numeric_limits<uint32_t>::max();
        int code = 0;
        uint64_t still = 0;
        uint32_t turns = 0;
        while (true)
        {
            m_controller.SetFrameSeconds(kReplayFrameSeconds);
            m_controller.Update();
            if (transcript.AfterUpdate(m_game, limit))
            {
                break;
            }
            const bool idle = m_controller.GetEventQueue()->IsCurrentPlayerIdle();
            if (IsMatchDecided(m_session))
            {
                if (idle)
                {
                    break;
                }
                continue;
            }
            // One entry a frame at most, each once the board has played the last: as its sender
            // played it.
            bool played = false;
            if (m_next < m_record.entries.size() && idle)
            {
                const int step = PlayNext(played);
                if (step != 0)
                {
                    code = step;
                    break;
                }
            }
            else if (m_next == m_record.entries.size() && WaitsOnPerson(m_controller, m_session) &&
                     m_record.host < m_record.members.size() &&
                     OnlyHostAgainstLeavers(m_session, m_record.members[m_record.host].userId))
            {
                // Its turns pass as told nobody, until the leavers' turns put them out.
                EndCurrentTurn(m_controller, false);
                played = true;
            }
            else if (m_next == m_record.entries.size() &&
                     (WaitsOnPerson(m_controller, m_session) || !PersonInPlay(m_session)))
            {
                // The record ends here: nobody of the match sent anything after this.
                break;
            }
            if (played || transcript.GetTurns() != turns)
            {
                still = 0;
                turns = transcript.GetTurns();
            }
            else if (++still > kReplayStillFrames)
            {
                std::fprintf(m_err, "vellmoor-sim: the match stood still for %llu frames before entry %zu\n",
                             static_cast<unsigned long long>(kReplayStillFrames), m_next);
                code = kReplayDiverged;
                break;
            }
        }
        transcript.Finish(",\"entries\":" + std::to_string(m_next) + ",\"of\":" +
                          std::to_string(m_record.entries.size()));
        if (code == 0 && m_refused != 0)
        {
            std::fprintf(m_err, "vellmoor-sim: %u commands refused as outside their sender's turn\n", m_refused);
            code = kReplayRefusedCommands;
        }
        PausableTimer::PauseAll(false);
        return code;
    }

private:
    // 0, or the exit status of a replay that departs from its record.
    int PlayNext(bool& played)
    {
        const RecordedEntry& entry = m_record.entries[m_next];
        const uint64_t sender = m_record.members[entry.member].userId;
        if (entry.kind == RecordedKind::Departure)
        {
            m_controller.OnMemberLeft(sender);
        }
        else if (WaitsOnPerson(m_controller, m_session))
        {
            // Decided here as every peer decides it: a command outside its sender's turn is refused
            // and the match plays on.
            ByteReader reader(entry.bytes.data(), entry.bytes.size());
            const EventPacketVerdict verdict = m_controller.PostReceivedEvent(reader, sender);
            if (verdict == EventPacketVerdict::OutOfTurn)
            {
                ++m_refused;
            }
            if (verdict != EventPacketVerdict::Accepted)
            {
                std::fprintf(m_err, "vellmoor-sim: entry %zu, a command of member %llu in turn %u of player %u: %s\n",
                             m_next, static_cast<unsigned long long>(sender), m_session.GetTurnNumber(),
                             m_session.GetCurrentPlayer(), GetVerdictText(verdict));
            }
            if (verdict != EventPacketVerdict::Accepted && verdict != EventPacketVerdict::OutOfTurn)
            {
                return kReplayDiverged;
            }
        }
        else
        {
            return 0;
        }
        ++m_next;
        played = true;
        return 0;
    }

    const ReplayRecord& m_record;
    Game& m_game;
    FixedFrameController& m_controller;
    MatchSession& m_session;
    std::FILE* m_out;
    std::FILE* m_err;
    size_t m_next = 0;
    uint32_t m_refused = 0;
};
} // namespace

void PrepareHeadlessOnlineGame(Game& game, OnlineSystem& online)
{
    game.SetOnlineSystem(&online);
    game.SetState(kGameStateInMatch);
    // Plans in online mode stop at their evaluation budget, never at the clock; made within the
    // frame, so no frames pass while they think.
    game.SetUntimedPlans(true);
    game.SetPlansWithinTheFrame(true);
}

int RunReplay(const SimOptions& options, const char* programPath, std::FILE* out, std::FILE* err)
{
    ReplayRecord record;
    std::string error;
    if (!ReadReplayRecordFile(options.replay.Text(), record, error))
    {
        std::fprintf(err, "vellmoor-sim: %s\n", error.c_str());
        return kReplayRecordError;
    }
    const std::string package =
        !options.package.IsEmpty() ? std::string(options.package.Text()) : DefaultRootPackage(programPath);
    HeadlessContent content;
    if (!content.Load(package, "vellmoor-sim", err))
    {
        return 1;
    }
    auto setup = std::make_unique<GameSetup>();
    Vector<int32_t> order;
    uint64_t seed = 0;
    if (!ReadRecordedStart(record, *setup, order, seed, error))
    {
        std::fprintf(err, "vellmoor-sim: %s: %s\n", options.replay.Text(), error.c_str());
        return kReplayRecordError;
    }
    // As a member's machine has it, less its own seat: every person plays from elsewhere.
    OnlineSystem online;
    Game game;
    PrepareHeadlessOnlineGame(game, online);
    int code = kReplayRecordError;
    {
        FixedFrameController controller(DrawOnlineMatchStart(seed));
        controller.SetResourceScope(content.GetScope());
        if (!controller.SetUpFromGameSetup(&game, setup.release(), order, -1, false, seed, 0, 0))
        {
            std::fprintf(err, "vellmoor-sim: %s: the match start does not make a match on this build's levels\n",
                         options.replay.Text());
        }
        else
        {
            code = Replay(record, game, controller, out, err).Play(options.maxTurnsGiven ? options.maxTurns : 0);
        }
    }
    game.SetOnlineSystem(nullptr);
    return code;
}
