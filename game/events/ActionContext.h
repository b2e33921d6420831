#pragma once
// What the timed actions reach of the running match: session, board, scene, HUD and input. The
// listeners, interaction states, HUD, vibration and screens are never absent: a match without one
// hands out its null form.

#include "Core/PausableTimer.h"
#include "model/MatchTypes.h"

#include <cstdint>

class BoardVisuals;
class CameraShake;
class EventQueue;
class GameAction;
class GameEventListener;
class InteractionStateControl;
class LevelScene;
class MatchClock;
class MatchContext;
class HudControl;
class MatchScreens;
class MatchSession;
class Player;
class ResourceScope;
class SelectionMarker;
class Tile;
class TileNode;
class VibrationOutput;

MatchSession& SessionOf(const GameAction& action);
// Null before the match has a session.
MatchSession* FindSessionOf(const GameAction& action);
GameMode GameModeOf(const GameAction& action);
// Null without a queue.
EventQueue* EventQueueOf(const GameAction& action);
GameEventListener& ListenersOf(const GameAction& action);
InteractionStateControl& InteractionOf(const GameAction& action);
InteractionStateControl& InteractionOf(const MatchContext& context);
// The package of the match's clip animations; null before the level is loaded.
const ResourceScope* ResourceScopeOf(const GameAction& action);
// Null for an index off the board.
Tile* TileOf(const GameAction& action, int32_t tileIndex);
// Null for an index outside the session's players.
Player* PlayerOf(const GameAction& action, int32_t playerIndex);
// The match's clock; null for an action no scheduler has taken.
const MatchClock* ClockOf(const GameAction& action);
LevelScene* SceneOf(const GameAction& action);
// Lets the player move the camera while the action plays (mask: bit 0 scrolling, bit 1 view switch).
void ScrollCameraDuring(const GameAction& action, uint32_t mask);
CameraShake& CameraShakeOf(const GameAction& action);
BoardVisuals& BoardVisualsOf(const GameAction& action);
// The player's focus marker and move arrow.
SelectionMarker& SelectionOf(const GameAction& action, int32_t player);
TileNode* TileNodeOf(const GameAction& action, const Tile* tile);
HudControl& HudOf(const GameAction& action);
VibrationOutput& VibrationOf(const GameAction& action);
MatchScreens& ScreensOf(const GameAction& action);
bool IsCurrentPlayerLocalHuman(const GameAction& action);

// A one-dimensional interface sound: no loop, volume 1, no fade-in.
void PlayInterfaceSound(const char* name);
void PlayVibration(const GameAction& action, const char* effect);

// A stopped timer that advances by the match's frame time at each Tick, so an action's timing follows
// the match clock (and a scripted one in tests), not the wall clock. Without a clock it never advances.
PausableTimer* CreateActionTimer(const MatchClock* clock);
