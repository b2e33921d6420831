#include "match/MatchController.h"

#include "Core/Random.h"
#include "model/GeneralProperties.h"

MatchSetupRecord DrawOnlineMatchStart(uint64_t matchId)
{
    // The generator also decides the rules' random choices: every peer, and a replay, seeds it here.
    Core::srand(static_cast<uint32_t>(matchId));
    const int32_t theme = RandomInt(0, 2);
    const float duration = GetGeneralDayNightCycleDuration();
    const float startTime = RandomFloat(0.0f, duration);
    return MatchSetupRecord{kGameModeOnline, theme, startTime};
}
