#pragma once
// Rank titles, trophies and the text under a player's name, in the current language.

#include "Core/String.h"
#include "Core/WideString.h"

#include <cstdint>

class LocalisedText;
class MatchSession;
class Player;
class UiSystem;

// The title's key looked up in the current language.
WideString GetRankTitleText(const LocalisedText& localised, int32_t id);
// The trophy's button key in the current language, as narrow text.
String GetTrophyTitleText(const LocalisedText& localised, int32_t id);

// The text under a player's name: the rank title; else nothing for the host; else a computer's
// level; else, for a guest on the host's account, its friend title. Nothing without an interface.
WideString GetPlayerTitleText(const UiSystem* ui, const MatchSession* session, const Player& player);
