#pragma once
// The audio configuration record "audio": volume defaults, the three bank file names and the lists
// of 1-D sounds, 3-D sounds and music tracks, with the lookup tables by name hash built from them.

#include "Audio/SoundDescriptions.h"
#include "Core/HashedName.h"

class ResourceScope;

class AudioProperties : public Serialisable
{
public:
    explicit AudioProperties(uint64_t id = 0);
    static TypeDescriptor& Descriptor();
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }

    // Finds the object "audio" of group "AudioProperties" in the scope and keeps it as the global
    // record when it is of this class; otherwise the global is null and one line is logged, and the
    // game runs silent.
    static void Request(const ResourceScope* scope);
    static bool WasRequested();
    // The global record; null before Request or without a record.
    static AudioProperties* Get();
    // Sets the global record directly (tests, tools); null clears it and the tables.
    static void Set(AudioProperties* record);
    // True while any description, any of their waves or any track has not finished its set-up.
    static bool IsPending();
    // Builds the three lookup tables: 1-D, 3-D, then music, each in list order; a later element of
    // the same name replaces an earlier one.
    static void Apply();
    static bool IsApplied();

    // Accessors of the global record; 0, empty or null without one.
    static float GetMasterVolume();
    static float GetSoundVolume();
    static float GetMusicVolume();
    static float GetAmbienceVolume();
    static float GetAudioOffsetY();
    static String GetWaveBank1DName();
    static String GetWaveBank3DName();
    static String GetMusicBankName();
    static SoundDescription1D* const* GetSound1DBegin();
    static SoundDescription1D* const* GetSound1DEnd();
    static uint32_t GetSound1DCount();
    static SoundDescription3D* const* GetSound3DBegin();
    static SoundDescription3D* const* GetSound3DEnd();
    static uint32_t GetSound3DCount();
    static MusicTrack* const* GetMusicBegin();
    static MusicTrack* const* GetMusicEnd();
    static uint32_t GetMusicCount();

    float m_audioOffsetY = 0.0f;
    float m_masterVolume = 1.0f;
    float m_soundVolume = 1.0f;
    float m_musicVolume = 1.0f;
    float m_ambienceVolume = 1.0f;
    String m_wave1DBankFileName;
    String m_wave3DBankFileName;
    String m_musicBankFileName;
    Vector<SoundDescription1D*> m_sounds1D;
    Vector<SoundDescription3D*> m_sounds3D;
    Vector<MusicTrack*> m_music;

    // Plain accessors for the registered properties.
    float GetOffsetYKey() const { return m_audioOffsetY; }
    void SetOffsetYKey(float value) { m_audioOffsetY = value; }
    float GetMasterKey() const { return m_masterVolume; }
    void SetMasterKey(float value) { m_masterVolume = value; }
    float GetSoundKey() const { return m_soundVolume; }
    void SetSoundKey(float value) { m_soundVolume = value; }
    float GetMusicKey() const { return m_musicVolume; }
    void SetMusicKey(float value) { m_musicVolume = value; }
    float GetAmbienceKey() const { return m_ambienceVolume; }
    void SetAmbienceKey(float value) { m_ambienceVolume = value; }
    String GetWave1DKey() const { return m_wave1DBankFileName; }
    void SetWave1DKey(const String& value) { m_wave1DBankFileName = value; }
    String GetWave3DKey() const { return m_wave3DBankFileName; }
    void SetWave3DKey(const String& value) { m_wave3DBankFileName = value; }
    String GetMusicBankKey() const { return m_musicBankFileName; }
    void SetMusicBankKey(const String& value) { m_musicBankFileName = value; }
};

// Registers "wave", "sound_1d", "sound_3d", "music" and "audio", in that order, each with its
// factory and its properties in stored order. Once at start-up, after the FactoryRegistry exists.
void RegisterAudioTypes();
bool AreAudioTypesRegistered();

// Null for a name the tables do not hold (or before Apply).
SoundDescription1D* FindSound1D(const HashedName& name);
SoundDescription3D* FindSound3D(const HashedName& name);
MusicTrack* FindMusicTrack(const HashedName& name);
bool HasSound1D(const HashedName& name);
bool HasSound3D(const HashedName& name);
bool HasMusicTrack(const HashedName& name);
