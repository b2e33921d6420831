/*
 * Builds a match setup from a list of seat levels, and writes a running match down turn by turn. A
 * listener hashes the position at the moment a turn starts; AfterUpdate picks that up as the end
 * of the turn before, writes its line, checks for a repeated position and then notes who plays
 * next. The turn that decides the match has no later start to report it, so Finish hashes the
 * board itself and adds the result. AfterUpdate therefore belongs after every controller update,
 * and Finish once after the last.
 */
#include "app/MatchTranscript.h"

#include "ai/AiHost.h"
#include "ai/MotherBrain.h"
#include "model/Board.h"
#include "match/MatchController.h"
#include "model/MatchSession.h"
#include "model/MatchTypes.h"
#include "model/Player.h"
#include "model/Rules.h"
#include "model/Tile.h"
#include "online/GameSetup.h"
#include "progress/GameEventListener.h"
#include "world/BoardText.h"

#include <string>

GameSetup* CreateComputerMatchSetup(int32_t level, const std::vector<int32_t>& seatLevels,
                                    Vector<int32_t>& order)
{
    auto* setup = new GameSetup();
    setup->SetMap(level);
    setup->SetTimeLimit(kTimeLimitUnlimited);
    for (size_t seat = 0; seat < seatLevels.size(); ++seat)
    {
        const int32_t s = static_cast<int32_t>(seat);
        const bool human = seatLevels[seat] < 0;
        SharedPtr<GameSetupSlot> slot = CreateOccupiedSlot(s, s + 1, WideString(human ? u"player" : u"computer"), 26);
        // Levels count up from the beginner kind, so level 2 becomes kSlotComputerBeginner + 2;
        // this needs the computer kinds to stay consecutive. Any negative level makes a local
        // human.
        slot->SetKind(human ? kSlotLocalHuman : kSlotComputerBeginner + seatLevels[seat]);
        slot->GetPlayer()->GetDetails().SetReady(true);
        setup->SetSlot(static_cast<uint32_t>(seat), slot);
        order.PushBack(s);
    }
    return setup;
}

namespace
{
// A hash of what the rules decide on the board and of the players: layers, owners, soldiers,
// structures, shells, credits and carriers.
uint64_t BoardHash(const MatchSession& session)
{
    // Each value goes in as eight bytes, low byte first, so the result doesn't depend on the
    // machine's byte order. The order of the mix calls is part of the hash: moving or adding one
    // changes every hash written.
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](uint64_t value) {
        for (int i = 0; i < 8; ++i)
        {
            hash ^= (value >> (8 * i)) & 0xFF;
            hash *= 1099511628211ull;
        }
    };
    const Board& board = *session.GetBoard();
    for (uint32_t t = 0; t < board.GetNumTiles(); ++t)
    {
        const Tile& tile = *board.GetTile(t);
        mix(static_cast<uint64_t>(tile.GetState()));
        mix(tile.GetNumLayers());
        // Shifted by one so that an unowned tile (0) differs from one owned by player 0 (1).
        mix(static_cast<uint64_t>(tile.HasOwner() ? tile.GetOwner() + 1 : 0));
        mix(tile.GetNumTotalSoldiers());
        // One bit per structure: a barrack with a harvester gives 1 + 4 = 5.
        mix((tile.HasBarrack() ? 1u : 0u) | (tile.HasCannon() ? 2u : 0u) | (tile.HasHarvester() ? 4u : 0u));
        mix(tile.HasCannon() ? tile.GetNumTotalShells() : 0u);
    }
    for (uint32_t p = 0; p < session.GetNumPlayers(); ++p)
    {
        const Player& player = *session.GetPlayer(p);
        mix(static_cast<uint64_t>(player.GetCredits()));
        mix(static_cast<uint64_t>(player.GetNumTaxis()));
        mix(player.IsEliminated() ? 1u : 0u);
    }
    return hash;
}
} // namespace

// Holds a single turn start until AfterUpdate clears the flag; a second start before that would
// overwrite the first one's hash and player.
class MatchTranscript::TurnWatcher : public GameEventListener
{
public:
    explicit TurnWatcher(const MatchSession& session) : m_session(session) {}
    void OnTurnStarted(int32_t player) override
    {
        started = true;
        nextPlayer = player;
        // A player whose last tiles sank in the turn before gets a turn start, then is eliminated
        // without playing.
        nextPlays = !IsPlayerDefeated(m_session, player);
        // Taken here, at one point of the turn chain: after the update that started the turn, the
        // next player's commands that had already arrived from the network may have been played too.
        hash = BoardHash(m_session);
    }
    bool started = false;
    uint64_t hash = 0;
    int32_t nextPlayer = 0;
    bool nextPlays = true;

private:
    const MatchSession& m_session;
};

MatchTranscript::MatchTranscript(MatchController& controller, const std::vector<int32_t>& seatLevels,
                                 uint32_t gameIndex, bool watch, std::FILE* out, std::FILE* err)
    : m_session(*controller.GetMatchSession()), m_seatLevels(seatLevels), m_gameIndex(gameIndex), m_watch(watch),
      m_out(out), m_err(err), m_watcher(new TurnWatcher(*controller.GetMatchSession()))
{
    // The shared pointer given to the group owns the watcher; m_watcher is only a plain pointer to
    // it, so AfterUpdate needs the group to still hold it.
    controller.GetListenerGroup()->Add(SharedPtr<GameEventListener>(m_watcher));
}

void MatchTranscript::WriteTurn(uint64_t hash)
{
    // Counted even without an output file, and before printing, so the first turn is 1. The line
    // names m_player, which must still be the player who ended the turn.
    ++m_turnsEnded;
    if (m_out != nullptr)
    {
        if (m_events)
        {
            std::fputs("{\"event\":\"MatchTranscript\",", m_out);
        }
        else
        {
            std::fprintf(m_out, "{\"game\":%u,", m_gameIndex);
        }
        std::fprintf(m_out, "\"turn\":%u,\"player\":%d,\"hash\":\"%016llx\"}\n", m_turnsEnded, m_player,
                     static_cast<unsigned long long>(hash));
        if (m_events)
        {
            std::fflush(m_out);
        }
    }
    if (m_watch)
    {
        std::fputs(DescribeBoard(m_session).c_str(), m_err);
    }
}

bool MatchTranscript::AfterUpdate(AiHost& host, uint32_t maxTurns)
{
    if (!m_watcher->started)
    {
        return false;
    }
    m_watcher->started = false;
    // The first turn start ends nobody's turn, as m_player is still -1. With starts for players 0
    // and then 1, the first call only notes player 0, and the second writes turn 1 for player 0.
    if (m_player >= 0 && m_plays)
    {
        const uint64_t hash = m_watcher->hash;
        WriteTurn(hash);
        // The ending player is mixed into the key, so the same board left by another player is a
        // different position. try_emplace keeps the earliest turn: a position from turn 12 met
        // again at turn 20 gives 12 and 20, and later repeats don't replace that pair.
        const auto [seen, isNew] =
            m_positions.try_emplace(hash ^ (static_cast<uint64_t>(m_player) * 0x9E3779B97F4A7C15ull), m_turnsEnded);
        if (!isNew && m_repeatAt == 0)
        {
            m_repeatOf = seen->second;
            m_repeatAt = m_turnsEnded;
        }
        if (MotherBrain* brain = host.GetBrain(static_cast<uint32_t>(m_player)))
        {
            if (brain->GetElapsedSeconds() > m_aiSecondsMax)
            {
                m_aiSecondsMax = brain->GetElapsedSeconds();
            }
            // Seats past the end of the list wrap around: with two levels, player 3 takes entry 1.
            // The list must not be empty here.
            m_plans.push_back({m_seatLevels[static_cast<size_t>(m_player) % m_seatLevels.size()],
                               brain->GetEvaluationCount(), brain->GetElapsedSeconds()});
        }
    }
    m_player = m_watcher->nextPlayer;
    m_plays = m_watcher->nextPlays;
    return m_turnsEnded >= maxTurns;
}

void MatchTranscript::Finish()
{
    const bool over = IsMatchDecided(m_session);
    if (m_player >= 0 && m_plays && over)
    {
        WriteTurn(BoardHash(m_session));
    }
    // Set before the check for an output file, so GetWinner also works for a match that writes
    // nothing.
    m_winner = over ? GetLastPlayerLeft(m_session) : -1;
    std::string placings;
    for (uint32_t p = 0; p < m_session.GetNumPlayers(); ++p)
    {
        const Player& seat = *m_session.GetPlayer(p);
        // The winner is written as 0 whatever placing the player object holds.
        const int32_t placing = static_cast<int32_t>(p) == m_winner ? 0 : seat.GetPlacing();
        placings.append(p == 0 ? "" : ",");
        placings.append(std::to_string(placing));
    }
    if (m_out == nullptr)
    {
        return;
    }
    if (m_events)
    {
        std::fputs("{\"event\":\"MatchEnd\",", m_out);
    }
    else
    {
        std::fprintf(m_out, "{\"game\":%u,", m_gameIndex);
    }
    std::fprintf(m_out, "\"winner\":%d,\"placings\":[%s],\"turns\":%u", m_winner, placings.c_str(), m_turnsEnded);
    if (m_winner < 0 && m_repeatAt != 0)
    {
        std::fprintf(m_out, ",\"repeat\":[%u,%u]", m_repeatOf, m_repeatAt);
    }
}
