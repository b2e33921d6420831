/*
 * Holds the world's presentation settings as plain public fields and offers inline free functions
 * that read them for the rest of the game. Loading fills one record object, and LoadGameProperties
 * stores its address in g_generalProperties. Every accessor then goes through that shared pointer
 * without testing it, so none may be called before loading has finished. Reads return the stored
 * number unchanged, with no clamping or conversion.
 */
#pragma once
// World presentation record "general": camera limits, day-night cycle, lights, fog, birds,
// cannon animation rate, game-room countdown and the start-up share of the audio volumes.

#include <cstdint>

#include "Core/Serialisable.h"
#include "model/RecordKeyAccess.h"

#include "Core/Vector3.h"

// Joins two bases: Serialisable supplies the object and descriptor side, while RecordKeyAccess
// takes the class itself as its template argument and so can work with the concrete record type.
class GeneralProperties : public Serialisable, public RecordKeyAccess<GeneralProperties>
{
public:
    explicit GeneralProperties(uint64_t id = 0);
    ~GeneralProperties() override;

    // Class "general", below the Serialisable descriptor (the after-load pass finds Serialisables by it).
    static TypeDescriptor& Descriptor();
    // Virtual, so code that holds just a Serialisable reference still reaches this class's own
    // descriptor.
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }

    // The zeros give a newly built record defined values before loading writes to it; they are not
    // usable camera limits.
    float m_cameraMaxSpeed = 0.0f;
    float m_cameraMaxAcceleration = 0.0f;
    float m_cameraFovZoomInactive = 0.0f;
    float m_cameraFovZoomActive = 0.0f;
    float m_timeToSetMinUnits = 0.0f;
    float m_timeToSetMaxUnits = 0.0f;
    float m_dayNightCycleDuration = 0.0f;
    float m_shadowBias = 0.0f;
    float m_fogPlaneTop = 0.0f;
    float m_fogPlaneBottom = 0.0f;
    Vector3 m_fogColour;
    float m_lightsOnStartFrame = 0.0f;
    float m_lightsOnEndFrame = 0.0f;
    float m_lightsOffStartFrame = 0.0f;
    float m_lightsOffEndFrame = 0.0f;
    // Two adjacent flags, read by index through GetGeneralUseUncookedFlashFiles.
    bool m_useUncookedFlashFiles[2] = {false, false};

    // Accessors of the two flags' keys, index 0 "..._gameui", 1 "..._other".
    template <int Index> bool GetUseUncookedFlashFilesKey() const { return m_useUncookedFlashFiles[Index]; }
    // Index is a template argument, so each flag gets a setter function of its own although both
    // share one array. That allows one accessor pair per key; 0 and 1 are the valid indices.
    template <int Index> void SetUseUncookedFlashFilesKey(const bool& value)
    {
        m_useUncookedFlashFiles[Index] = value;
    }
    float m_animationFps = 0.0f;
    float m_birdsSpawnIntervalMin = 0.0f;
    float m_birdsSpawnIntervalMax = 0.0f;
    float m_birdsSpeedMin = 0.0f;
    float m_birdsSpeedMax = 0.0f;
    float m_gameRoomCountdownDuration = 0.0f;
    float m_initialVolumeSettingRatio = 0.0f;
};

// Set by LoadGameProperties; not owned (the game scope's Serialisable table owns the record).
extern GeneralProperties* g_generalProperties;

// Reads through the pointer on each call, so a change to the record shows at the next call and
// callers need not keep the value.
inline float GetGeneralCameraMaxSpeed()
{
    return g_generalProperties->m_cameraMaxSpeed;
}
inline float GetGeneralCameraMaxAcceleration()
{
    return g_generalProperties->m_cameraMaxAcceleration;
}
inline float GetGeneralCameraFovZoomInactive()
{
    return g_generalProperties->m_cameraFovZoomInactive;
}
inline float GetGeneralCameraFovZoomActive()
{
    return g_generalProperties->m_cameraFovZoomActive;
}
inline float GetGeneralTimeToSetMinUnits()
{
    return g_generalProperties->m_timeToSetMinUnits;
}
inline float GetGeneralTimeToSetMaxUnits()
{
    return g_generalProperties->m_timeToSetMaxUnits;
}
inline float GetGeneralDayNightCycleDuration()
{
    return g_generalProperties->m_dayNightCycleDuration;
}
inline float GetGeneralShadowBias()
{
    return g_generalProperties->m_shadowBias;
}
inline float GetGeneralFogPlaneTop()
{
    return g_generalProperties->m_fogPlaneTop;
}
inline float GetGeneralFogPlaneBottom()
{
    return g_generalProperties->m_fogPlaneBottom;
}
// Returns a copy, so a caller may alter the colour it receives without changing the record.
inline Vector3 GetGeneralFogColour()
{
    return g_generalProperties->m_fogColour;
}
inline float GetGeneralLightsOnStartFrame()
{
    return g_generalProperties->m_lightsOnStartFrame;
}
inline float GetGeneralLightsOnEndFrame()
{
    return g_generalProperties->m_lightsOnEndFrame;
}
inline float GetGeneralLightsOffStartFrame()
{
    return g_generalProperties->m_lightsOffStartFrame;
}
inline float GetGeneralLightsOffEndFrame()
{
    return g_generalProperties->m_lightsOffEndFrame;
}
// Index 0 is "use_uncooked_flash_files_gameui", 1 "use_uncooked_flash_files_other"; unchecked.
inline bool GetGeneralUseUncookedFlashFiles(int32_t index)
{
    return g_generalProperties->m_useUncookedFlashFiles[index];
}
inline float GetGeneralAnimationFps()
{
    return g_generalProperties->m_animationFps;
}
// Neither this class nor the accessors order the minimum and maximum; code that draws a value
// between them depends on the content for that.
inline float GetGeneralBirdsSpawnIntervalMin()
{
    return g_generalProperties->m_birdsSpawnIntervalMin;
}
inline float GetGeneralBirdsSpawnIntervalMax()
{
    return g_generalProperties->m_birdsSpawnIntervalMax;
}
inline float GetGeneralBirdsSpeedMin()
{
    return g_generalProperties->m_birdsSpeedMin;
}
inline float GetGeneralBirdsSpeedMax()
{
    return g_generalProperties->m_birdsSpeedMax;
}
inline float GetGeneralGameRoomCountdownDuration()
{
    return g_generalProperties->m_gameRoomCountdownDuration;
}
inline float GetGeneralInitialVolumeSettingRatio()
{
    return g_generalProperties->m_initialVolumeSettingRatio;
}
