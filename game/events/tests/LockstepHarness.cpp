/*
 * Plays one stream of encoded command packets through several simulated matches, each with its own
 * frame times, delivery delays and random seed, and checks that their boards agree turn by turn.
 * RunLockstep drives a SimulatedPeer per setup, one after the other: it starts the match, posts
 * the packets of a turn with frames in between, steps until the schedulers are empty, takes a
 * snapshot and passes the turn. Snapshots are flat integer records, compared by hash and described
 * in words only where the hashes differ.
 */
#include "events/tests/LockstepHarness.h"

#include "Core/ByteBuffer.h"
#include "Core/Random.h"
#include "events/ActionScheduler.h"
#include "events/EventPacket.h"
#include "events/EventQueue.h"
#include "events/GameCommandFactory.h"
#include "events/GameEvent.h"
#include "events/TurnEvents.h"
#include "model/Board.h"
#include "model/CannonProperties.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Rules.h"
#include "model/Tile.h"
#include "model/TileProperties.h"

#include <cstdio>

namespace
{
// Slot s belongs to sender 1000 + s in these matches, so slot 2 is sender 1002.
constexpr uint64_t kFirstSender = 1000;

// The result depends on the order of the calls, so two records compare equal only if their values
// are mixed in the same sequence. Bytes are taken by shifting, lowest first, which keeps the hash
// independent of the machine's byte order.
void Mix(uint64_t& hash, int64_t value)
{
    // FNV-1a over the value's eight bytes.
    for (int i = 0; i < 8; ++i)
    {
        hash ^= static_cast<uint64_t>(value >> (8 * i)) & 0xFF;
        hash *= 0x100000001B3ull;
    }
}

// Gives 0 for no structure, 1 for an inactive one and 2 for an active one; the active flag is
// ignored when nothing is present.
int32_t StructureCode(bool present, bool active)
{
    return present ? (active ? 2 : 1) : 0;
}
} // namespace

uint64_t BoardRecord::Hash() const
{
    uint64_t hash = 0xCBF29CE484222325ull;
    Mix(hash, currentPlayer);
    for (const TileRecord& t : tiles)
    {
        // RunLockstep compares hashes alone, so a field added to TileRecord but not to this list
        // could differ between peers without being noticed. The player list below has the same
        // duty.
        for (int32_t v : {t.state, t.layers, t.owner, t.totalSoldiers, t.activeSoldiers, t.soldiersBuilt,
                          t.destructible, t.powerHarvesting, t.barrack, t.harvester, t.cannon, t.totalShells,
                          t.activeShells, t.shellsBuilt})
        {
            Mix(hash, v);
        }
    }
    for (const PlayerRecord& p : players)
    {
        for (int32_t v : {p.credits, p.taxis, p.activeTaxis, p.taxisBuilt, p.killed, p.eliminated})
        {
            Mix(hash, v);
        }
    }
    return hash;
}

BoardRecord RecordBoard(const MatchSession& session)
{
    BoardRecord record;
    record.currentPlayer = session.GetCurrentPlayer();
    const Board& board = *session.GetBoard();
    for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
    {
        const Tile& t = *board.GetTile(i);
        const bool cannon = t.HasCannon();
        // The values fill the record by position, and neighbours such as total and active soldiers
        // are both plain integers, so a swapped pair would still compile. An unowned tile gets
        // owner -1 to keep it apart from player 0, and shell counts are read only where a cannon
        // stands.
        record.tiles.push_back(TileRecord{
            t.GetState(), static_cast<int32_t>(t.GetNumLayers()), t.HasOwner() ? t.GetOwner() : -1,
            static_cast<int32_t>(t.GetNumTotalSoldiers()), static_cast<int32_t>(t.GetNumActiveSoldiers()),
            static_cast<int32_t>(t.GetSoldiersBuiltThisTurn()), t.IsDestructible() ? 1 : 0,
            t.IsPowerHarvesting() ? 1 : 0, StructureCode(t.HasBarrack(), t.HasBarrack() && t.IsBarrackActive()),
            StructureCode(t.HasHarvester(), t.HasHarvester() && t.IsHarvesterActive()),
            StructureCode(cannon, cannon && t.IsCannonActive()),
            cannon ? static_cast<int32_t>(t.GetNumTotalShells()) : 0,
            cannon ? static_cast<int32_t>(t.GetNumActiveShells()) : 0,
            cannon ? static_cast<int32_t>(t.GetShellsBuiltThisTurn()) : 0});
    }
    for (uint32_t i = 0; i < session.GetNumPlayers(); ++i)
    {
        const Player& p = *session.GetPlayer(i);
        record.players.push_back(PlayerRecord{
            static_cast<int32_t>(p.GetCredits()), static_cast<int32_t>(p.GetNumTaxis()),
            static_cast<int32_t>(p.GetNumActiveTaxis()), static_cast<int32_t>(p.GetTaxisBuiltThisTurn()),
            p.IsKilled() ? 1 : 0, p.IsEliminated() ? 1 : 0});
    }
    return record;
}

// Active counts come before totals: "soldiers 3/5 (+2)" means 3 of 5 are active and 2 were built
// this turn.
std::string DescribeTile(const TileRecord& t)
{
    char text[256];
    std::snprintf(text, sizeof text,
                  "state %d layers %d owner %d soldiers %d/%d (+%d) destructible %d power %d barrack %d "
                  "harvester %d cannon %d shells %d/%d (+%d)",
                  t.state, t.layers, t.owner, t.activeSoldiers, t.totalSoldiers, t.soldiersBuilt, t.destructible,
                  t.powerHarvesting, t.barrack, t.harvester, t.cannon, t.activeShells, t.totalShells,
                  t.shellsBuilt);
    return text;
}

// Returns an empty string when the records match. Otherwise it reports only the first difference,
// looking at the current player, then the sizes, the tiles and the players.
std::string DescribeFirstDifference(const BoardRecord& a, const BoardRecord& b)
{
    // Holds two tile descriptions of up to 255 characters each, 510 together, plus the words
    // around them.
    char text[640];
    if (a.currentPlayer != b.currentPlayer)
    {
        std::snprintf(text, sizeof text, "current player %u != %u", a.currentPlayer, b.currentPlayer);
        return text;
    }
    // Must come before the loops, which index b with the sizes of a.
    if (a.tiles.size() != b.tiles.size() || a.players.size() != b.players.size())
    {
        return "boards of different sizes";
    }
    for (size_t i = 0; i < a.tiles.size(); ++i)
    {
        if (!(a.tiles[i] == b.tiles[i]))
        {
            std::snprintf(text, sizeof text, "tile %zu: {%s} != {%s}", i, DescribeTile(a.tiles[i]).c_str(),
                          DescribeTile(b.tiles[i]).c_str());
            return text;
        }
    }
    for (size_t i = 0; i < a.players.size(); ++i)
    {
        const PlayerRecord& p = a.players[i];
        const PlayerRecord& q = b.players[i];
        if (!(p == q))
        {
            std::snprintf(text, sizeof text,
                          "player %zu: credits %d taxis %d/%d (+%d) killed %d eliminated %d != credits %d "
                          "taxis %d/%d (+%d) killed %d eliminated %d",
                          i, p.credits, p.activeTaxis, p.taxis, p.taxisBuilt, p.killed, p.eliminated, q.credits,
                          q.activeTaxis, q.taxis, q.taxisBuilt, q.killed, q.eliminated);
            return text;
        }
    }
    return std::string();
}

SimulatedPeer::SimulatedPeer(uint32_t numPlayers, uint32_t columns, uint32_t rows, const MatchLayout& layout,
                             const FrameSchedule& schedule, bool presentation)
    : m_schedule(schedule), m_jitter(schedule.seed)
{
    m_game.SetUiSystem(&m_ui);
    // Without presentation the controller gets no game, scene or listeners, so such a peer shows
    // whether the rules reach the same board with none of them attached.
    if (presentation)
    {
        m_controller.SetGame(&m_game);
    }
    auto* session = new MatchSession(m_controller.GetGameMode(), numPlayers);
    session->SetBoard(new Board(columns, rows, nullptr));
    // The layout runs once the board is in the session, so it can set up tiles as well as players.
    layout(*session);
    m_controller.SetMatchSession(session);
    m_controller.CreateEventQueue();
    m_controller.SetState(kMatchStatePlaying);
    if (presentation)
    {
        m_scene = OwnedPtr<LevelScene>(new LevelScene(&m_controller, &m_ui));
        m_controller.scene = m_scene.Get();
        m_controller.listeners = &m_listeners;
    }
}

SimulatedPeer::~SimulatedPeer()
{
    // The actions go before the scene whose tile nodes they hold.
    m_controller.CreateEventQueue();
}

MatchSession& SimulatedPeer::Session() const
{
    return *m_controller.GetMatchSession();
}

EventQueue& SimulatedPeer::Queue() const
{
    return *m_controller.GetEventQueue();
}

Tile& SimulatedPeer::TileAt(uint32_t index) const
{
    return *Session().GetBoard()->GetTile(index);
}

void SimulatedPeer::Frame()
{
    std::uniform_real_distribution<float> spread(-1.0f, 1.0f);
    // The jitter is a fraction of the frame time: at 30 frames a second and a jitter of 0.5, a
    // frame lasts between 0.5/30 and 1.5/30 s, about 0.017 to 0.05 s. A jitter above 1 could make
    // it negative, hence the clamp to 0..1 s on the next line.
    float seconds = (1.0f + m_schedule.jitter * spread(m_jitter)) / m_schedule.framesPerSecond;
    seconds = seconds < 0.0f ? 0.0f : (seconds > 1.0f ? 1.0f : seconds);
    m_controller.SetFrameSeconds(seconds);
    Queue().Update();
    if (m_scene.Get() != nullptr)
    {
        m_scene.Get()->Update();
    }
    ++m_frames;
    m_seconds += seconds;
}

// Any entry counts as busy, even a wait for a remote turn, which FlowMatch::Idle lets pass.
bool SimulatedPeer::IsIdle() const
{
    const EventQueue& queue = Queue();
    for (uint32_t slot = 0; slot < queue.GetNumSchedulers(); ++slot)
    {
        if (queue.GetScheduler(slot)->GetFirstEntry() != nullptr)
        {
            return false;
        }
    }
    return true;
}

// Runs no frame if the queue is already empty. The final check is made after the last frame, so
// coming to rest exactly on frame maxFrames still succeeds.
bool SimulatedPeer::RunUntilIdle(uint32_t maxFrames)
{
    for (uint32_t i = 0; i < maxFrames && !IsIdle(); ++i)
    {
        Frame();
    }
    return IsIdle();
}

bool SimulatedPeer::PostPacket(const std::vector<uint8_t>& packet)
{
    // The limits come from this peer's own match and the loaded tile and cannon rules, so a packet
    // is judged against the board it will act on.
    EventPacketRules rules;
    rules.numSchedulers = Queue().GetNumSchedulers();
    rules.numTiles = Session().GetBoard()->GetNumTiles();
    rules.maxSoldiers = static_cast<uint32_t>(GetTileMaximumSoldiers());
    rules.maxShells = static_cast<uint32_t>(GetCannonMaximumShells());
    for (uint32_t slot = 0; slot < EventPacketRules::kMaxSlots; ++slot)
    {
        rules.slotSenders[slot] = kFirstSender + slot;
    }
    // The slot is read from bytes 4 to 7 before the decoder sees the packet, so anything shorter
    // has to be turned away here.
    if (packet.size() < 8)
    {
        return false;
    }
    // Little-endian: bytes 2, 0, 0, 0 name slot 2, and the packet is then decoded as coming from
    // sender 1002. The last byte is widened to unsigned first, because shifting a value of 128 or
    // more by 24 would overflow an int.
    const uint32_t claimedSlot = packet[4] | (packet[5] << 8) | (packet[6] << 16) | (uint32_t{packet[7]} << 24);
    uint32_t slot = 0;
    SharedPtr<GameEvent> event;
    if (DecodeEventPacket(packet.data(), packet.size(), kFirstSender + claimedSlot, rules, slot, event) !=
        EventPacketVerdict::Accepted)
    {
        return false;
    }
    // A zero from the queue means the event was not taken, which the caller sees as a refusal just
    // like a failed decode.
    return Queue().PostEvent(slot, event, false) != 0;
}

// Goes straight to the queue, without the encoding and the rule checks of PostPacket.
void SimulatedPeer::PostLocal(uint32_t slot, const SharedPtr<GameEvent>& event)
{
    Queue().PostEvent(slot, event, false);
}

// Ending a turn that nobody has played brings in the first one. Coming to rest is not enough: the
// turn number must also have changed, so it is read before the event is posted.
bool SimulatedPeer::StartMatch()
{
    MatchSession& session = Session();
    const uint32_t turn = session.GetTurnNumber();
    PostLocal(session.GetCurrentPlayer(), SharedPtr<GameEvent>(new EndTurnEvent()));
    return RunUntilIdle() && session.GetTurnNumber() != turn;
}

bool SimulatedPeer::PassTurn()
{
    MatchSession& session = Session();
    const uint32_t turn = session.GetTurnNumber();
    EndCurrentTurn(m_controller, false);
    // A match that is over has no next turn.
    return RunUntilIdle() && (session.GetTurnNumber() != turn || IsMatchOver(session));
}

// Makes the packets that PostPacket takes. The bytes are copied out because the buffer ends with
// this call.
std::vector<uint8_t> EncodeCommand(uint32_t slot, const GameEvent& event)
{
    ByteBuffer buffer;
    WriteEventPacket(slot, event, buffer);
    return std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

LockstepResult RunLockstep(uint32_t numPlayers, uint32_t columns, uint32_t rows, const MatchLayout& layout,
                           const CommandStream& stream, const std::vector<PeerSetup>& peers)
{
    RegisterCommandTypes();
    LockstepResult result;
    // Peers run in sequence, not side by side, because the random state seeded below is shared by
    // the whole process.
    for (size_t p = 0; p < peers.size(); ++p)
    {
        // Each peer draws its presentation randomness from a state of its own.
        Core::srand(peers[p].randSeed);
        SimulatedPeer peer(numPlayers, columns, rows, layout, peers[p].frames, peers[p].presentation);
        // Delivery delays have a generator of their own, so drawing them does not disturb the
        // presentation's random numbers. Each packet waits 0 to maxDeliveryFrames frames, both
        // included, and may arrive while earlier actions are still playing.
        std::mt19937 delivery(peers[p].randSeed);
        std::uniform_int_distribution<uint32_t> wait(0, peers[p].maxDeliveryFrames);
        std::vector<BoardRecord> ends;
        bool running = peer.StartMatch();
        for (size_t turn = 0; running && turn < stream.size(); ++turn)
        {
            for (const std::vector<uint8_t>& packet : stream[turn])
            {
                for (uint32_t frames = wait(delivery); frames > 0; --frames)
                {
                    peer.Frame();
                }
                if (!peer.PostPacket(packet))
                {
                    result.mismatch = "peer " + std::to_string(p) + ": a packet of turn " + std::to_string(turn) +
                                      " was refused";
                    return result;
                }
            }
            running = peer.RunUntilIdle();
            // Taken after the commands have settled but before the turn passes, so a mismatch
            // points to the turn whose packets caused it.
            ends.push_back(RecordBoard(peer.Session()));
            running = running && peer.PassTurn();
        }
        if (!running)
        {
            result.mismatch = "peer " + std::to_string(p) + " did not come to rest";
            return result;
        }
        result.frames.push_back(peer.GetFrames());
        result.turnEnds.push_back(std::move(ends));
    }
    // Peer 0 is the reference for the others. Each peer that gets this far has played the whole
    // stream, so the lists are equally long and one index serves both. The search ends at the
    // first differing turn, and an empty mismatch means agreement.
    for (size_t p = 1; p < result.turnEnds.size() && result.mismatch.empty(); ++p)
    {
        for (size_t turn = 0; turn < result.turnEnds[0].size(); ++turn)
        {
            const BoardRecord& a = result.turnEnds[0][turn];
            const BoardRecord& b = result.turnEnds[p][turn];
            if (a.Hash() != b.Hash())
            {
                result.mismatch = "turn " + std::to_string(turn) + ", peer 0 against peer " + std::to_string(p) +
                                  ": " + DescribeFirstDifference(a, b);
                std::fprintf(stderr, "Lockstep hash mismatch at %s\n", result.mismatch.c_str());
                break;
            }
        }
    }
    return result;
}
