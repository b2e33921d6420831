#pragma once
// The running match as its timed actions reach it: session, game mode, event queue, frame clock,
// level scene, listeners, interaction states and the services of the program around the match (HUD,
// input, screens), with the turn driving the actions take part in and the two ways out of the
// match: commands to the online peers and finished commands to the observer. The match's owner
// implements it; tests and the headless runner fill in their own forms.

#include "model/MatchTypes.h"
#include "world/SceneMatchView.h"

#include <cstddef>

class EventQueue;
class GameEvent;
class GameEventListenerGroup;
class InteractionStateControl;
class MatchServices;

// The match's state as the turn and victory actions drive it.
class MatchTurnControl
{
public:
    virtual ~MatchTurnControl() = default;

    virtual MatchState GetState() const = 0;
    virtual void SetState(MatchState state) = 0;
    virtual bool IsPlaying() const = 0;
    // Whether the computer's turns pause between commands so a player can follow them.
    virtual bool AreAiPausesEnabled() const = 0;
    virtual void SetAiPausesEnabled(bool on) = 0;
    // The turn cycle: the current player's turn starts (income, timer, the computer's turn); the
    // turn passes to the next player still in the match.
    virtual void StartTurn() = 0;
    virtual void EndTurn() = 0;
};

class CommandObserver
{
public:
    virtual ~CommandObserver() = default;

    // A finished command for the external observer tool.
    virtual void ReportCommandToObserver(const GameEvent& command) = 0;
};

class PeerLink
{
public:
    virtual ~PeerLink() = default;

    // One event packet for every peer of an online match; nothing without peers.
    virtual void SendToPeers(const void* bytes, size_t size) = 0;
};

class MatchContext : public SceneMatchView, public MatchTurnControl, public CommandObserver, public PeerLink
{
public:
    // Null before the match has a queue.
    virtual EventQueue* GetEventQueue() const = 0;
    // Null in a match without listeners.
    virtual GameEventListenerGroup* GetListenerGroup() const = 0;
    // Null before the match is built.
    virtual InteractionStateControl* GetInteractionStates() const = 0;
    // The HUD, input and screens; the null services without a program around the match.
    virtual MatchServices& GetServices() const = 0;
};
