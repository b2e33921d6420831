#pragma once
// What the match's timed parts and its presentation read of the running match: its clock, session,
// game mode and the package of its clip animations. The match's owner implements it.

#include "model/MatchClock.h"
#include "model/MatchTypes.h"

class MatchSession;
class ResourceScope;

class MatchView : public MatchClock
{
public:
    // Null before the match has a session.
    virtual MatchSession* GetMatchSession() const = 0;
    virtual GameMode GetGameMode() const = 0;
    // The package in which the match's clip animations are found; null before the level is loaded.
    virtual const ResourceScope* GetResourceScope() const = 0;
};
