#pragma once
// What the match's timed parts, its presentation and its progress listeners read of the running
// match: its clock, session, game mode and type, map index and the package of its clip animations.
// The match's owner implements it.

#include "model/MatchClock.h"
#include "model/MatchTypes.h"

#include <cstdint>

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
    // 1 for a ranked online match; 0 where the owner keeps no type.
    virtual int32_t GetGameType() const { return 0; }
    // The level, campaign map or tutorial lesson the match was started with.
    virtual int32_t GetMapIndex() const { return 0; }
};
