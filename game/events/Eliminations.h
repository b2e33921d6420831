#pragma once
// Elimination checks run by the timed actions: a newly defeated player is marked killed and gets an
// EliminationEvent, inside the computer's turn when the check runs there, else in the current slot.

#include <cstdint>

class GameAction;
class MatchController;

// True when the player is newly eliminated.
bool CheckPlayerElimination(MatchController& controller, int32_t player, const GameAction* action);
// The same check under the name the rules give it.
bool EliminateIfDefeated(MatchController& controller, int32_t player, const GameAction* action);
// Every player but the current one in ascending score (ties in turn order), then the current one;
// stops once fewer than two players are left unkilled.
void CheckEliminations(MatchController& controller, const GameAction* action);
