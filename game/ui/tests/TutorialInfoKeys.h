#pragma once
// Every information step the lessons show: the frame labels of the HUD's information popup.

inline constexpr const char* kTutorialInfoKeys[] = {
    "WelcomeToVellmoor", "HigherGrounds",     "WalkInThePark",     "TheUltimateGoal",   "HighPacedTurnBased",
    "TimeForAction",     "FirstSteps",        "ConqueringTheWorld", "ALeapOfFaith",     "MoneyVersusLand",
    "HarvestingTheLand", "UndermineTheEnemy", "TacticalSacrifice", "MoreIsMore",        "Reinforcements",
    "FireCannon",        "BuildCannon",       "BuildAmmo",         "BuildCarrier",      "Completed1"};
