/*
 * Builds the set-up and the creation parameters for one tutorial lesson and hands both to the host
 * game. The tables, the lesson and its level are checked first, so a false return means that no
 * match was created. One pass over the seats settles the factions and the player's seat, and a
 * second builds the slots, because the player's seat is not known until the first has ended.
 */
#include "lobby/TutorialMatch.h"

#include "Core/OwnedPtr.h"
#include "model/LevelRecords.h"
#include "online/GameSetup.h"

namespace
{
constexpr int32_t kNoTitle = 26;

// Compares pointers, so the level must be the very object listed in GetLevels().
int32_t FindLevelIndex(const LevelMapProperties* level)
{
    const Vector<LevelMapProperties*>& levels = GetLevels();
    for (uint32_t i = 0; i < levels.Size(); ++i)
    {
        if (levels[i] == level)
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}
} // namespace

bool CreateTutorialMatch(TutorialMatchHost& game, int32_t tutorialIndex)
{
    if (g_tutorialInfo == nullptr || g_levelsInfo == nullptr)
    {
        return false;
    }
    const Vector<TutorialMap*>& lessons = GetTutorialMaps();
    if (tutorialIndex < 0 || static_cast<size_t>(tutorialIndex) >= lessons.Size() ||
        lessons[static_cast<uint32_t>(tutorialIndex)] == nullptr)
    {
        return false;
    }
    const TutorialMap& lesson = *lessons[static_cast<uint32_t>(tutorialIndex)];
    const int32_t levelIndex = lesson.GetLevel() != nullptr ? FindLevelIndex(lesson.GetLevel()) : -1;
    if (levelIndex < 0)
    {
        return false;
    }
    int32_t players = lesson.GetLevel()->GetNumPlayers();
    // The count bounds the index into factions, which has kNumSlots entries.
    players = players < 0 ? 0 : (players > static_cast<int32_t>(GameSetup::kNumSlots) ? 4 : players);

    // A seat whose faction entry is 0 is the player's; where several are, the last one counts.
    int32_t factions[GameSetup::kNumSlots] = {};
    int32_t human = 0;
    for (int32_t seat = 0; seat < players; ++seat)
    {
        // A seat past the end of the assignments reads as 0: with assignments 0, 2 and three
        // players, seat 2 becomes the player's.
        factions[seat] = static_cast<size_t>(seat) < lesson.m_factionAssignments.Size() ? lesson.GetFactionAssignment(seat) : 0;
        if (factions[seat] == 0)
        {
            human = seat;
        }
    }
    const WideString playerName = game.GetPlayerName();
    const WideString computerName = game.GetLocalisedText("Label_CpuPlayer");

    OwnedPtr<GameSetup> setup(new GameSetup());
    setup->SetMap(levelIndex);
    setup->SetGameType(0);
    setup->SetTimeLimit(kTimeLimitUnlimited);
    MatchCreation creation;
    for (int32_t seat = 0; seat < players; ++seat)
    {
        const int32_t title = seat == human ? game.GetSelectedTitle() : kNoTitle;
        SharedPtr<GameSetupSlot> slot = CreateOccupiedSlot(seat, FactionToCharacter(factions[seat]),
                                                           factions[seat] == 0 ? playerName : computerName, title);
        if (seat != human)
        {
            slot->SetKind(kSlotComputerBeginner);
        }
        setup->SetSlot(static_cast<uint32_t>(seat), slot);
        creation.turnOrder.PushBack(seat);
    }
    creation.localSlot = human;
    creation.gameMode = kGameModeTutorial;
    creation.visualTheme = lesson.GetVisualTheme();
    creation.dayNightCycleOffset = lesson.GetDayNightCycleOffset();
    creation.localHost = true;
    creation.seed = 0;
    creation.hostSlot = human;
    // This is the lesson's index, not the level's; the level index went into the set-up through
    // SetMap.
    creation.mapIndex = tutorialIndex;
    creation.storyStage = 0;
    // Detach ends the ownership held here, so the set-up must be complete by now.
    game.CreateMatch(setup.Detach(), creation);
    return true;
}
