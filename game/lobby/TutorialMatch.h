#pragma once
// The match of a tutorial lesson: the lesson's level, the player in the seat the lesson gives him,
// a beginner computer in every other seat, and no turn timer.

#include "Core/Vector.h"
#include "Core/WideString.h"
#include "model/MatchTypes.h"

#include <cstdint>

class GameSetup;

// How the owner of matches is to start one built from a set-up.
struct MatchCreation
{
    Vector<int32_t> turnOrder;
    int32_t localSlot = 0;
    GameMode gameMode = kGameModeLocal;
    int32_t visualTheme = 0;
    float dayNightCycleOffset = 0.0f;
    bool localHost = false;
    uint64_t seed = 0;
    int32_t hostSlot = 0;
    // The campaign map or tutorial lesson.
    int32_t mapIndex = 0;
    int32_t storyStage = 0;
};

// What the tutorial's set-up needs of the program around it; the Game implements it.
class TutorialMatchHost
{
public:
    virtual ~TutorialMatchHost() = default;
    virtual WideString GetPlayerName() const = 0;
    // The label's text in the current language.
    virtual WideString GetLocalisedText(const char* label) const = 0;
    // The rank title the player chose, 26 (none) when he has chosen none.
    virtual int32_t GetSelectedTitle() const = 0;
    // Builds and starts the match; takes the set-up.
    virtual void CreateMatch(GameSetup* setup, const MatchCreation& creation) = 0;
};

// False, and no match, when the lesson or its level is not loaded.
bool CreateTutorialMatch(TutorialMatchHost& game, int32_t tutorialIndex);
