// The nine configuration records: their global pointers, construction and clamping setters.

#include "model/BarrackProperties.h"
#include "model/CannonProperties.h"
#include "model/GeneralProperties.h"
#include "model/HarvesterProperties.h"
#include "model/ScoreBoardTitleProperties.h"
#include "model/SessionProperties.h"
#include "model/SoldierProperties.h"
#include "model/TaxiProperties.h"
#include "model/TileProperties.h"

GeneralProperties* g_generalProperties = nullptr;
SessionProperties* g_sessionProperties = nullptr;
TileProperties* g_tileProperties = nullptr;
HarvesterProperties* g_harvesterProperties = nullptr;
TaxiProperties* g_taxiProperties = nullptr;
BarrackProperties* g_barrackProperties = nullptr;
CannonProperties* g_cannonProperties = nullptr;
SoldierProperties* g_soldierProperties = nullptr;
ScoreBoardTitleProperties* g_scoreBoardTitleProperties = nullptr;

namespace
{
float ClampVolume(float volume)
{
    if (volume > 1.0f)
    {
        return 1.0f;
    }
    if (volume < 0.0f)
    {
        return 0.0f;
    }
    return volume;
}
} // namespace

GeneralProperties::GeneralProperties(uint64_t) {}
GeneralProperties::~GeneralProperties() = default;

SessionProperties::SessionProperties(uint64_t) {}
SessionProperties::~SessionProperties() = default;

TileProperties::TileProperties(uint64_t) {}
TileProperties::~TileProperties() = default;

HarvesterProperties::HarvesterProperties(uint64_t) {}
HarvesterProperties::~HarvesterProperties() = default;

TaxiProperties::TaxiProperties(uint64_t) {}
TaxiProperties::~TaxiProperties() = default;

void TaxiProperties::SetVolumeForTransitionSound(float volume)
{
    m_volumeForTransitionSound = ClampVolume(volume);
}

BarrackProperties::BarrackProperties(uint64_t) {}
BarrackProperties::~BarrackProperties() = default;

CannonProperties::CannonProperties(uint64_t) {}
CannonProperties::~CannonProperties() = default;

SoldierProperties::SoldierProperties(uint64_t) {}
SoldierProperties::~SoldierProperties() = default;

void SoldierProperties::SetVolumeForTransitionSound(float volume)
{
    m_volumeForTransitionSound = ClampVolume(volume);
}

ScoreBoardTitleProperties::ScoreBoardTitleProperties(uint64_t) {}
ScoreBoardTitleProperties::~ScoreBoardTitleProperties() = default;
