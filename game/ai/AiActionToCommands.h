#pragma once
// Turns a planned AiAction into the player commands a human would give at the HUD, with pauses
// for a watching human, started directly in the computer player's scheduler (never sent to peers).
#include "ai/AiAction.h"

#include <cstdint>
#include <functional>

class ActionScheduler;
class Board;
class GameEvent;

// Takes each command made, newly allocated.
using CommandSink = std::function<void(GameEvent*)>;

void AiActionToCommands(const AiAction& action, int32_t player, ActionScheduler& scheduler, uint32_t parentId,
                        const Board& board, bool aiPauses);
void AiMoveToCommands(int32_t player, int32_t source, int32_t target, int32_t count, bool useTaxi,
                      ActionScheduler& scheduler, uint32_t parentId, bool aiPauses);
// The same commands handed to a sink, in order: a seat played by a computer at this machine posts
// them as a person's, to travel to the peers.
void AiActionToCommands(const AiAction& action, int32_t player, const CommandSink& post, const Board& board,
                        bool aiPauses);
void AiMoveToCommands(int32_t player, int32_t source, int32_t target, int32_t count, bool useTaxi,
                      const CommandSink& post, bool aiPauses);
