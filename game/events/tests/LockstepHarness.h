#pragma once
// Lockstep test harness: simulated peers play the same command stream, each at its own frame rate
// with jittered frame times and its own random-number state, and compare a board hash at every turn
// end. Commands reach every peer in their wire form, as a peer receives them.
//
// Turns pass through the game's own turn flow: an end-turn request, then the turn start with its
// automatic harvest and income.

#include "Core/OwnedPtr.h"
#include "Core/SharedPtr.h"
#include "app/Game.h"
#include "match/MatchController.h"
#include "progress/GameEventListener.h"
#include "ui/UiSystem.h"
#include "world/LevelScene.h"

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

class EventQueue;
class GameEvent;
class MatchSession;
class Tile;

// A match controller whose frame time is set by the test instead of a wall clock; its turns never
// time out, and its scene and listeners are the peer's.
class FrameController : public MatchController
{
public:
    FrameController() : MatchController(MatchSetupRecord{kGameModeLocal, 0, 0.0f}) {}
    float GetFrameSeconds() const override { return m_frameSeconds; }
    void SetFrameSeconds(float seconds) { m_frameSeconds = seconds; }
    void ReportCommandToObserver(const GameEvent&) override {}
    TimeLimit GetTimeLimit() const override { return kTimeLimitUnlimited; }
    LevelScene* GetLevelScene() const override { return scene; }
    GameEventListenerGroup* GetListenerGroup() const override { return listeners; }

    LevelScene* scene = nullptr;
    GameEventListenerGroup* listeners = nullptr;

private:
    float m_frameSeconds = 0.0f;
};

// Nominal frame rate; each frame lasts (1 + jitter * u) / fps with u uniform in [-1, 1).
struct FrameSchedule
{
    float framesPerSecond = 60.0f;
    float jitter = 0.0f;
    uint32_t seed = 1;
};

struct TileRecord
{
    int32_t state, layers, owner, totalSoldiers, activeSoldiers, soldiersBuilt;
    int32_t destructible, powerHarvesting, barrack, harvester, cannon, totalShells, activeShells, shellsBuilt;
    bool operator==(const TileRecord&) const = default;
};

struct PlayerRecord
{
    int32_t credits, taxis, activeTaxis, taxisBuilt, killed, eliminated;
    bool operator==(const PlayerRecord&) const = default;
};

// The rule state of a match at one moment.
struct BoardRecord
{
    uint32_t currentPlayer = 0;
    std::vector<TileRecord> tiles;
    std::vector<PlayerRecord> players;
    uint64_t Hash() const;
};

BoardRecord RecordBoard(const MatchSession& session);
// Empty when the records agree; otherwise the first differing tile (or player) with both sides.
std::string DescribeFirstDifference(const BoardRecord& a, const BoardRecord& b);
std::string DescribeTile(const TileRecord& tile);

// Places the players and lays out the board of a new match (each peer runs it on its own session).
using MatchLayout = std::function<void(MatchSession&)>;

class SimulatedPeer
{
public:
    // Without presentation the peer has no game, scene or listeners: every presentation service the
    // actions reach is its null form.
    SimulatedPeer(uint32_t numPlayers, uint32_t columns, uint32_t rows, const MatchLayout& layout,
                  const FrameSchedule& schedule, bool presentation = true);
    ~SimulatedPeer();
    SimulatedPeer(const SimulatedPeer&) = delete;
    SimulatedPeer& operator=(const SimulatedPeer&) = delete;

    MatchSession& Session() const;
    EventQueue& Queue() const;
    FrameController& Controller() { return m_controller; }
    LevelScene& Scene() const { return *m_scene.Get(); }
    UiSystem& Ui() { return m_ui; }
    GameEventListenerGroup& Listeners() { return m_listeners; }
    Tile& TileAt(uint32_t index) const;

    // One frame: the next frame time of the schedule, every scheduler, then the scene's clips.
    void Frame();
    bool IsIdle() const;
    // Frames until no scheduler holds an entry; false when the match is still busy after maxFrames.
    bool RunUntilIdle(uint32_t maxFrames = 100000);
    // Decodes a command packet as a peer's received command and posts it in its slot.
    bool PostPacket(const std::vector<uint8_t>& packet);
    void PostLocal(uint32_t slot, const SharedPtr<GameEvent>& event);

    // The first turn's start (an EndTurnEvent, as the controller posts it): harvest, then income.
    bool StartMatch();
    // Ends the current player's turn (an end-turn request) and plays the next one's start.
    bool PassTurn();

    uint32_t GetFrames() const { return m_frames; }
    double GetSeconds() const { return m_seconds; }

private:
    UiSystem m_ui;
    Game m_game;
    GameEventListenerGroup m_listeners;
    FrameController m_controller;
    OwnedPtr<LevelScene> m_scene;
    FrameSchedule m_schedule;
    std::mt19937 m_jitter;
    uint32_t m_frames = 0;
    double m_seconds = 0.0;
};

// A command in its wire form, sent from the given slot (the command types must be registered).
std::vector<uint8_t> EncodeCommand(uint32_t slot, const GameEvent& event);

// Per turn, the packets its player sends.
using CommandStream = std::vector<std::vector<std::vector<uint8_t>>>;

struct PeerSetup
{
    FrameSchedule frames;
    // Seed of the peer's runtime random numbers (collapse delays and variants).
    uint32_t randSeed = 1;
    // Each packet reaches the peer after up to this many further frames (0: all at the turn's start),
    // so commands arrive while earlier ones still play.
    uint32_t maxDeliveryFrames = 0;
    bool presentation = true;
};

struct LockstepResult
{
    // Per peer, the board at every turn end.
    std::vector<std::vector<BoardRecord>> turnEnds;
    // Empty when every peer agrees at every turn end; else the first mismatch, described.
    std::string mismatch;
    // Frames each peer ran.
    std::vector<uint32_t> frames;
};

// Plays the stream on one peer per setup and compares each turn end's hash with the first peer's.
LockstepResult RunLockstep(uint32_t numPlayers, uint32_t columns, uint32_t rows, const MatchLayout& layout,
                           const CommandStream& stream, const std::vector<PeerSetup>& peers);
