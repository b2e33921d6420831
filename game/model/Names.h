#pragma once
// Text for the game's enumerations: faction frame names, label keys, asset prefixes, texture
// folders, structure names, rank-title and trophy keys, theme suffixes; and the small player and
// setup queries of the interface.

#include "Core/HashedName.h"
#include "Core/String.h"
#include "Core/WideString.h"

#include <cstdint>

class GameSetup;
class LocalisedText;
class Player;
class PlayerProgress;
class MatchController;
class Tile;

enum StructureKind : int32_t
{
    kStructureCannon = 2,
    kStructureBarrack = 3,
    kStructureCannonBarrack = 4,
    kStructureHarvester = 5,
    kStructureWalker = 6,
    kStructureTaxi = 7,
};

enum VisualTheme : int32_t
{
    kVisualThemeStandard = 0,
    kVisualThemeSnow = 1,
    kVisualThemeRock = 2,
};

String GetFactionFrameName(int32_t faction);
String GetFactionLabel(int32_t faction);
String GetFactionName(int32_t faction);
String GetFactionTextureFolder(int32_t faction);

// The pattern with "{0}" filled by the faction's frame name.
String FormatFactionName(const String& pattern, int32_t faction);

// The name of a faction-coloured effect: both halves are the hash of FormatFactionName.
struct FactionEffectName
{
    HashedName first;
    HashedName second;
};
FactionEffectName MakeFactionName(const String& pattern, int32_t faction);

String GetStructureName(int32_t kind);
String GetComputerLevelKey(int32_t level);
String GetFriendTitleKey(int32_t number);
String GetPadButtonName(int32_t index);
String GetVisualThemeSuffix(int32_t theme);
float GetSoundFadeTime(int32_t kind);

// The prefix followed by the title's name; the bare prefix for an id outside the table.
String GetRankTitleName(int32_t id, const String& prefix);
String GetRankTitleKey(int32_t id);
String GetRankTitleDescKey(int32_t id);
String GetTrophyName(int32_t id, const String& prefix);
String GetTrophyButtonKey(int32_t id);
String GetTrophyDescKey(int32_t id);
// The title's key looked up in the current language.
WideString GetRankTitleText(const LocalisedText& localised, int32_t id);
// The trophy's button key in the current language, as narrow text.
String GetTrophyTitleText(const LocalisedText& localised, int32_t id);

// The text under a player's name: the rank title; else nothing for the host; else a computer's
// level; else, for a guest on the host's account, its friend title.
WideString GetPlayerTitleText(const MatchController& controller, const Player& player);

bool CurrentPlayerHasFocussedTile(const MatchController& controller);
Tile* GetCurrentPlayerFocussedTile(const MatchController& controller);

// wanted 0: a private open seat, 1: a public one, 2: either. 0 when none matches.
int32_t FindFreeSlot(const GameSetup& setup, int32_t wanted);
bool GameSetupHasNetworkId(const GameSetup& setup, uint64_t id);
// 0 when no seat has the id, which cannot be told from seat 0.
int32_t FindSlotByNetworkId(const GameSetup& setup, uint64_t id);

// The placing points stored over every campaign map of the loaded campaign list.
uint32_t SumCampaignPoints(const PlayerProgress& progress);
