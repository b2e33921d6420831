#pragma once
// Elimination checks run by the timed actions: a newly defeated player is marked killed and gets an
// EliminationEvent, inside the computer's turn when the check runs there, else in the current slot.

#include <cstdint>

class EventQueue;
class GameAction;
class MatchSession;

// True when the player is newly eliminated. Without a computer turn above the action the event goes
// to the queue, when there is one.
bool CheckPlayerElimination(MatchSession& session, EventQueue* queue, int32_t player, const GameAction* action);
// The same check under the name the rules give it.
bool EliminateIfDefeated(MatchSession& session, EventQueue* queue, int32_t player, const GameAction* action);
// Every player but the current one in ascending score (ties in turn order), then the current one;
// stops once fewer than two players are left unkilled.
void CheckEliminations(MatchSession& session, EventQueue* queue, const GameAction* action);
