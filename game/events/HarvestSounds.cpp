/*
 * Holds the sounds of one harvest, decides when each may start or be moved, and tells from the
 * clip time when a power harvest strikes. Setup must run before anything can be heard; a kind
 * without a sound is passed over silently. Sounds and channels sit in parallel lists indexed by
 * kind, and the channel kept from the last start is what lets a harvest sound be moved later. The
 * impact functions at the end use none of this state.
 */
#include "events/HarvestSounds.h"

#include "Core/String.h"
#include "model/FactionNames.h"
#include "model/TileProperties.h"

#include <cmath>

namespace
{
constexpr uint32_t kNumSounds = 3;

SharedPtr<SoundContainer3D> MakeSound(const String& prefix, const char* name)
{
    String text = prefix;
    text.Append(name);
    return SharedPtr<SoundContainer3D>(new SoundContainer3D(FindSound3D(HashedName(text))));
}

bool IsKind(int32_t kind)
{
    return kind >= 0 && static_cast<uint32_t>(kind) < kNumSounds;
}
} // namespace

// All four lists get the same length and keep it, so a single IsKind check covers an index into
// any of them.
HarvestSounds::HarvestSounds()
{
    m_harvestSounds.Resize(kNumSounds);
    m_harvestChannels.Resize(kNumSounds);
    m_tileSounds.Resize(kNumSounds);
    m_tileChannels.Resize(kNumSounds);
    for (uint32_t i = 0; i < kNumSounds; ++i)
    {
        m_harvestChannels.At(i) = 0;
        m_tileChannels.At(i) = 0;
    }
}

// The harvest sounds depend on the faction, while the tile sounds are the same for all. Calling it
// again replaces all six containers.
void HarvestSounds::Setup(int32_t faction, bool severalHarvesters)
{
    const String prefix = GetFactionName(faction);
    m_harvestSounds.At(kHarvestSoundHarvest) = MakeSound(prefix, "_harvester_harvest");
    m_harvestSounds.At(kHarvestSoundPower) = MakeSound(prefix, "_harvester_power");
    m_harvestSounds.At(kHarvestSoundPowerLast) = MakeSound(prefix, "_harvest_power_last");
    m_tileSounds.At(kTileSoundCritical) = MakeSound(String(), "tile_critical");
    m_tileSounds.At(kTileSoundSelfCollapse) = MakeSound(String(), "tile_broken_self_collapse");
    m_tileSounds.At(kTileSoundSideCollapse) = MakeSound(String(), "tile_broken_side_collapse");
    m_severalHarvesters = severalHarvesters ? 1 : 0;
    m_setUp = 1;
}

SoundContainer3D* HarvestSounds::GetHarvestSound(int32_t kind) const
{
    return IsKind(kind) ? m_harvestSounds.At(static_cast<uint32_t>(kind)).Get() : nullptr;
}

SoundContainer3D* HarvestSounds::GetTileSound(int32_t kind) const
{
    return IsKind(kind) ? m_tileSounds.At(static_cast<uint32_t>(kind)).Get() : nullptr;
}

void HarvestSounds::PlayHarvestSound(int32_t kind, const Vector3& position)
{
    // Also turns away kinds out of range, for which the getter returns null, so the indexing below
    // stays within the lists.
    if (GetHarvestSound(kind) == nullptr)
    {
        return;
    }
    const SharedPtr<SoundContainer3D>& sound = m_harvestSounds.At(static_cast<uint32_t>(kind));
    int32_t& channel = m_harvestChannels.At(static_cast<uint32_t>(kind));
    switch (kind)
    {
    case kHarvestSoundHarvest:
        if (!sound->IsPlaying())
        {
            // Several harvesters at once share one sound at the listener.
            const bool atListener = m_severalHarvesters != 0;
            channel = static_cast<int32_t>(
                PlaySoundAt(sound, atListener ? Vector3() : position, atListener, false, 1.0f, 0.0f));
        }
        break;
    // Has no check for a sound still playing, since every pump is to be heard. The channel then
    // belongs to the newest one, and that is the one moved afterwards.
    case kHarvestSoundPower:
        channel = static_cast<int32_t>(PlaySoundAt(sound, position, false, false, 1.0f, 0.0f));
        break;
    default:
        if (!sound->IsPlaying())
        {
            channel = static_cast<int32_t>(PlaySoundAt(sound, position, false, false, 1.0f, 0.0f));
        }
        break;
    }
}

// Plays at the listener whatever position is given, and not again until the previous playback has
// ended.
void HarvestSounds::PlayTileSound(int32_t kind, const Vector3& position)
{
    (void)position;
    if (GetTileSound(kind) != nullptr && !GetTileSound(kind)->IsPlaying())
    {
        const SharedPtr<SoundContainer3D>& sound = m_tileSounds.At(static_cast<uint32_t>(kind));
        m_tileChannels.At(static_cast<uint32_t>(kind)) =
            static_cast<int32_t>(PlaySoundAt(sound, Vector3(), true, false, 1.0f, 0.0f));
    }
}

bool HarvestSounds::IsHarvestSoundPlaying(int32_t kind) const
{
    const SoundContainer3D* sound = GetHarvestSound(kind);
    return sound != nullptr && sound->IsPlaying();
}

void HarvestSounds::SetHarvestSoundPosition(int32_t kind, const Vector3& position)
{
    // A harvest sound shared by several harvesters stays at the listener; moving it would tie it
    // to one of them.
    if (!IsHarvestSoundPlaying(kind) || (kind == kHarvestSoundHarvest && m_severalHarvesters != 0))
    {
        return;
    }
    GetHarvestSound(kind)->SetPosition(
        static_cast<uint32_t>(m_harvestChannels.At(static_cast<uint32_t>(kind))), position);
}

// Without loaded tile properties the fade gets a delay of zero.
void HarvestSounds::UpdateRumble(float frameSeconds)
{
    const float delay =
        g_tileProperties != nullptr ? g_tileProperties->m_rumbleDelayDurationBeforeFadeout : 0.0f;
    m_rumble.Fade(frameSeconds, delay);
}

float GetFactionImpactTime(int32_t faction)
{
    switch (faction)
    {
    case 0:
        return 59.0f / 24.0f;
    case 1:
        return 61.0f / 24.0f;
    case 2:
        return 37.0f / 24.0f;
    case 3:
        return 49.0f / 24.0f;
    default:
        return 0.0f;
    }
}

// Asks whether the last frame passed a strike moment of the looping clip. For faction 2 with end
// 2.0, time 4.68 and a frame of 0.03, the phase is 0.68 and the frame began at 0.65; 16/24, about
// 0.667, lies between, so it strikes.
bool IsPowerHarvestImpact(int32_t faction, float time, float endTime, float frameSeconds)
{
    if (endTime <= 0.0f)
    {
        // A clip that is not loaded has no phase to pass.
        return false;
    }
    const float phase = time - std::floor(time / endTime) * endTime;
    // Goes below zero just after the loop restarts, which is what allows a moment at 0 to be
    // passed.
    const float before = phase - frameSeconds;
    // The frame covers [before, phase): a moment on the edge between two frames belongs to the later
    // one. Open at both ends it would belong to neither, and with a step that divides the loop the
    // moment would be on that edge every loop, so the harvest would wait for it for ever.
    auto passes = [&](float moment) { return before <= moment && moment < phase; };
    switch (faction)
    {
    case 0:
        return passes(31.0f / 24.0f);
    case 1:
        return passes(29.0f / 24.0f);
    case 2:
        return passes(16.0f / 24.0f);
    case 3:
        // This faction strikes three times a loop, once at its very start. The time check leaves
        // out the start of the first loop, where the clip has only begun to play.
        return (time > 1.0f && passes(0.0f)) || passes(13.0f / 24.0f) || passes(25.0f / 24.0f);
    default:
        return false;
    }
}
