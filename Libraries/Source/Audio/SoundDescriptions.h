#pragma once
// The element records of the audio record: waves, 1-D and 3-D sound descriptions and music tracks.
// Each finishes its own set-up once read (name hash, channel limit, category, track kind).

#include "Core/Serialisable.h"
#include "Core/String.h"
#include "Core/Vector.h"

#include <cstdint>

// Which group a 1-D container joins when its creator names none.
enum SoundCategory : int32_t
{
    kSoundCategoryInterface = 0,
    kSoundCategoryMenu = 1,
    kSoundCategoryWorld = 2,
};

enum MusicTrackKind : int32_t
{
    kMusicTrackDayAmbience = 0,
    kMusicTrackNightAmbience = 1,
    kMusicTrackMusic = 2,
    kMusicTrackFrontEndMusic = 3,
};

// What a wave and a music track share: a name and a volume, and the sub-sound index in a bank.
class BankedSound : public Serialisable
{
public:
    explicit BankedSound(uint64_t id) : Serialisable(id) {}

    String GetName() const { return m_name; }
    void SetName(const String& name) { m_name = name; }
    float GetVolume() const { return m_volume; }
    void SetVolume(float volume) { m_volume = volume; }
    int32_t GetBankIndex() const { return m_bankIndex; }
    void SetBankIndex(int32_t index) { m_bankIndex = index; }
    uint64_t GetNameHash() const { return m_nameHash; }
    bool IsPending() const { return m_pending; }

protected:
    String m_name;
    float m_volume = 1.0f;
    int32_t m_bankIndex = 0;
    uint64_t m_nameHash = 0;
    bool m_pending = true;
};

// Class "wave": one recording, by its sub-sound index in the bank its description's kind selects.
class SoundWave : public BankedSound
{
public:
    explicit SoundWave(uint64_t id = 0);
    static TypeDescriptor& Descriptor();
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    void OnLoaded(SerialisableTable* table) override;
    // The set-up, also for records built in code.
    void SetUp();
};

// What both sound descriptions share: name, volume, streaming flag, channel limit and waves.
class SoundDescription : public Serialisable
{
public:
    explicit SoundDescription(uint64_t id) : Serialisable(id) {}

    String GetName() const { return m_name; }
    void SetName(const String& name) { m_name = name; }
    float GetVolume() const { return m_volume; }
    void SetVolume(float volume) { m_volume = volume; }
    bool GetStreaming() const { return m_streaming; }
    void SetStreaming(bool streaming) { m_streaming = streaming; }
    // At most this many channels of the name at once over all containers; 0 = no limit.
    int32_t GetChannelLimit() const { return m_channelLimit; }
    void SetChannelLimit(int32_t limit) { m_channelLimit = limit; }
    const Vector<SoundWave*>& GetWaves() const { return m_waves; }
    uint64_t GetNameHash() const { return m_nameHash; }
    bool IsPending() const { return m_pending; }
    // True while this description or one of its waves has not finished its set-up.
    bool IsAnyPending() const;

    Vector<SoundWave*> m_waves;

protected:
    // Name hash and the first non-zero limit of the name.
    void SetUpShared();

    String m_name;
    float m_volume = 1.0f;
    bool m_streaming = false;
    int32_t m_channelLimit = 0;
    uint64_t m_nameHash = 0;
    bool m_pending = true;
};

// Class "sound_1d".
class SoundDescription1D : public SoundDescription
{
public:
    explicit SoundDescription1D(uint64_t id = 0);
    static TypeDescriptor& Descriptor();
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    void OnLoaded(SerialisableTable* table) override;
    void SetUp();

    SoundCategory GetCategory() const { return m_category; }

private:
    SoundCategory m_category = kSoundCategoryWorld;
};

// Class "sound_3d": range and threshold give its channels' minimum audible distance.
class SoundDescription3D : public SoundDescription
{
public:
    explicit SoundDescription3D(uint64_t id = 0);
    static TypeDescriptor& Descriptor();
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    void OnLoaded(SerialisableTable* table) override;
    void SetUp();

    float GetRange() const { return m_range; }
    void SetRange(float range) { m_range = range; }
    float GetThreshold() const { return m_threshold; }
    void SetThreshold(float threshold) { m_threshold = threshold; }

private:
    float m_range = 0.0f;
    float m_threshold = 0.0f;
};

// Class "music": a music or ambience track, by its sub-sound index in the music bank.
class MusicTrack : public BankedSound
{
public:
    explicit MusicTrack(uint64_t id = 0);
    static TypeDescriptor& Descriptor();
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    void OnLoaded(SerialisableTable* table) override;
    void SetUp();

    MusicTrackKind GetKind() const { return m_kind; }
    // Of an ambience: 0 grass, 1 snow, 2 rock.
    int32_t GetTerrain() const { return m_terrain; }

private:
    MusicTrackKind m_kind = kMusicTrackMusic;
    int32_t m_terrain = 0;
};

// The global channel accounting's limits: name hash -> limit, the first non-zero one of a name.
// 0 for a name without a limit.
int32_t GetSoundChannelLimit(uint64_t nameHash);
void ClearSoundChannelLimits();
