#pragma once
// How a match was started and where it stands: the values the rules, the session and the layers
// above share without reaching the match's owner.

#include <cstdint>

enum GameMode : int32_t
{
    kGameModeLocal = 0,
    kGameModeOnline = 1,
    kGameModeTutorial = 2,
    kGameModeCampaign = 3,
};

enum TimeLimit : int32_t
{
    kTimeLimit60 = 0,
    kTimeLimit75 = 1,
    kTimeLimit90 = 2,
    kTimeLimitUnlimited = 3,
};

enum MatchState : int32_t
{
    kMatchStatePlaying = 0,
    kMatchStateFinished = 1,
    kMatchStateWatching = 2,
    kMatchStateUnused3 = 3,
    kMatchStateSignedOut = 4,
    kMatchStateIntro = 5,
    kMatchStateStory = 6,
    kMatchStateUnused7 = 7,
};
