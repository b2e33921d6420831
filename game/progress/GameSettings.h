#pragma once
// The user's own settings: three volumes, the graphics levels and the screen resolution. Stored in
// "settings.dat" as a 140-byte property blob.

#include "Core/Serialisable.h"

#include <cstdint>
#include <utility>

class ByteBuffer;
class ByteReader;

class GameSettings : public Serialisable
{
public:
    static constexpr uint32_t kStoredSize = 140;

    // The volumes are the sound system's at construction.
    GameSettings(int32_t width, int32_t height);
    GameSettings(const GameSettings& other);
    GameSettings& operator=(const GameSettings&) = delete;

    static TypeDescriptor& Descriptor();
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    static void RegisterProperties();

    float GetSoundVolume() const { return m_soundVolume; }
    void SetSoundVolume(float value) { m_soundVolume = value; }
    float GetMusicVolume() const { return m_musicVolume; }
    void SetMusicVolume(float value) { m_musicVolume = value; }
    float GetAmbienceVolume() const { return m_ambienceVolume; }
    void SetAmbienceVolume(float value) { m_ambienceVolume = value; }
    int32_t GetAntialiasing() const { return m_antialiasing; }
    void SetAntialiasing(int32_t value) { m_antialiasing = value; }
    int32_t GetVerticalSync() const { return m_verticalSync; }
    void SetVerticalSync(int32_t value) { m_verticalSync = value; }
    int32_t GetShadow() const { return m_shadow; }
    void SetShadow(int32_t value) { m_shadow = value; }
    int32_t GetParticle() const { return m_particle; }
    void SetParticle(int32_t value) { m_particle = value; }
    int32_t GetLighting() const { return m_lighting; }
    void SetLighting(int32_t value) { m_lighting = value; }
    int32_t GetPostEffect() const { return m_postEffect; }
    void SetPostEffect(int32_t value) { m_postEffect = value; }
    std::pair<int32_t, int32_t> GetResolution() const { return {m_width, m_height}; }
    void SetResolution(int32_t width, int32_t height);

    bool IsLoaded() const { return m_loaded; }

    // Appends the 140-byte property blob.
    void Write(ByteBuffer& buffer) const;
    // Reads a property blob and marks the record loaded; a malformed blob changes nothing and
    // answers false.
    bool Read(ByteReader& reader);

private:
    int32_t GetWidth() const { return m_width; }
    void SetWidth(int32_t value) { m_width = value; }
    int32_t GetHeight() const { return m_height; }
    void SetHeight(int32_t value) { m_height = value; }

    float m_soundVolume;
    float m_musicVolume;
    float m_ambienceVolume;
    int32_t m_antialiasing = 0;
    int32_t m_verticalSync = 1;
    int32_t m_shadow = 1;
    int32_t m_particle = 2;
    int32_t m_lighting = 0;
    int32_t m_postEffect = 1;
    int32_t m_width;
    int32_t m_height;
    bool m_loaded = false;
};
