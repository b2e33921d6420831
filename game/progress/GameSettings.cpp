/*
 * Holds the settings record and ties its fields to named properties, through which it is saved and
 * restored. Constructing a record registers the accessors; Write and Read then leave the format to
 * PropertyBlob. The setters only store values, so applying them to sound or screen is up to the
 * caller.
 */
#include "progress/GameSettings.h"

#include "Audio/SoundSystem.h"
#include "Core/ByteBuffer.h"
#include "Core/ByteReader.h"
#include "Core/PropertyBlob.h"
#include "Core/PropertyRegistrar.h"
#include "Core/ResourceManager.h"

// The graphics levels are not set here and keep their in-class defaults, such as 1 for vertical
// sync and 2 for particles.
GameSettings::GameSettings(int32_t width, int32_t height)
    : Serialisable(NewRandomId()),
      m_soundVolume(GetSoundGroupVolume(kSoundGroupSound)),
      m_musicVolume(GetSoundGroupVolume(kSoundGroupMusic)),
      m_ambienceVolume(GetSoundGroupVolume(kSoundGroupAmbience)),
      m_width(width),
      m_height(height)
{
    RegisterProperties();
}

// A copy gets a fresh id but keeps the loaded flag. A new field must be added to this list, or
// copies silently fall back to its default.
GameSettings::GameSettings(const GameSettings& other)
    : Serialisable(NewRandomId()),
      m_soundVolume(other.m_soundVolume),
      m_musicVolume(other.m_musicVolume),
      m_ambienceVolume(other.m_ambienceVolume),
      m_antialiasing(other.m_antialiasing),
      m_verticalSync(other.m_verticalSync),
      m_shadow(other.m_shadow),
      m_particle(other.m_particle),
      m_lighting(other.m_lighting),
      m_postEffect(other.m_postEffect),
      m_width(other.m_width),
      m_height(other.m_height),
      m_loaded(other.m_loaded)
{
}

TypeDescriptor& GameSettings::Descriptor()
{
    static TypeDescriptor descriptor(&Serialisable::Descriptor(), "GameSettings");
    return descriptor;
}

void GameSettings::RegisterProperties()
{
    // The loaded flag is left out on purpose of storage: it tells whether this object was read.
    // Adding or removing an entry changes the blob's content, so kStoredSize has to be checked
    // with it.
    PropertyRegistrar<GameSettings>()
        .Value("sound_volume_setting", &GameSettings::GetSoundVolume, &GameSettings::SetSoundVolume)
        .Value("music_volume_setting", &GameSettings::GetMusicVolume, &GameSettings::SetMusicVolume)
        .Value("ambience_volume_setting", &GameSettings::GetAmbienceVolume, &GameSettings::SetAmbienceVolume)
        .Value("antialiasing_setting", &GameSettings::GetAntialiasing, &GameSettings::SetAntialiasing)
        .Value("verticalsync_setting", &GameSettings::GetVerticalSync, &GameSettings::SetVerticalSync)
        .Value("shadow_setting", &GameSettings::GetShadow, &GameSettings::SetShadow)
        .Value("particle_setting", &GameSettings::GetParticle, &GameSettings::SetParticle)
        .Value("lighting_setting", &GameSettings::GetLighting, &GameSettings::SetLighting)
        .Value("posteffect_setting", &GameSettings::GetPostEffect, &GameSettings::SetPostEffect)
        .Value("resolution_width", &GameSettings::GetWidth, &GameSettings::SetWidth)
        .Value("resolution_height", &GameSettings::GetHeight, &GameSettings::SetHeight);
}

void GameSettings::SetResolution(int32_t width, int32_t height)
{
    m_width = width;
    m_height = height;
}

void GameSettings::Write(ByteBuffer& buffer) const
{
    PropertyBlob::Write(this, buffer);
}

bool GameSettings::Read(ByteReader& reader)
{
    if (!PropertyBlob::Read(reader, this))
    {
        return false;
    }
    // Set only after a successful read; a later failed read leaves an earlier true in place.
    m_loaded = true;
    return true;
}
