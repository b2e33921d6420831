#pragma once
// What a finished campaign match leaves in the player's progress.

#include <cstdint>

class MatchSession;

// The placing's points for the session's campaign map, kept in the player's progress only when
// they beat what is stored there; does nothing before the save manager exists.
void StoreCampaignResult(const MatchSession& session, uint32_t placing);
