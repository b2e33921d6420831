#pragma once
// The presentation records of a level: the camera's scroll response, the day's look as curves and
// the lights over the day. Registered at start-up (and by the packer) before any package loads.

#include "Core/Colour.h"
#include "Core/Serialisable.h"
#include "Core/Vector3.h"

class BezierCurve;
class ColourCurve;

#define WORLD_RECORD_CLASS(Class)                                                                            \
    static const char* GetClassName() { return #Class; }                                                   \
    static TypeDescriptor& Descriptor();                                                                     \
    static TypeDescriptor& GetTypeDescriptor() { return Descriptor(); }                                    \
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }                           \
    static void RegisterProperties()

class CameraSettings : public Serialisable
{
public:
    explicit CameraSettings(uint64_t id = 0) : Serialisable(id) {}
    WORLD_RECORD_CLASS(CameraSettings);

    float GetCurveWidth() const { return m_curveWidth; }
    void SetCurveWidth(float value) { m_curveWidth = value; }
    float GetCurveDepth() const { return m_curveDepth; }
    void SetCurveDepth(float value) { m_curveDepth = value; }

private:
    float m_curveWidth = 0.0f;
    float m_curveDepth = 0.0f;
};

class LightCurve : public Serialisable
{
public:
    explicit LightCurve(uint64_t id = 0) : Serialisable(id) {}
    WORLD_RECORD_CLASS(LightCurve);

    BezierCurve* GetLightIntensity() const { return m_intensity; }
    void SetLightIntensity(BezierCurve* curve) { m_intensity = curve; }
    ColourCurve* GetLightColour() const { return m_colour; }
    void SetLightColour(ColourCurve* curve) { m_colour = curve; }

    // Colour first, then intensity. False, with both outputs untouched, when either curve is none:
    // the light then keeps what it had.
    bool Evaluate(float time, Vector3& colour, float& intensity) const;

private:
    BezierCurve* m_intensity = nullptr;
    ColourCurve* m_colour = nullptr;
};

class PostProcessSettings : public Serialisable
{
public:
    explicit PostProcessSettings(uint64_t id = 0) : Serialisable(id) {}
    // Registers LightCurve first.
    WORLD_RECORD_CLASS(PostProcessSettings);

    bool GetPostEffectsEnabled() const { return m_postEffectsEnabled; }
    void SetPostEffectsEnabled(bool value) { m_postEffectsEnabled = value; }
    bool IsTimeLocked() const { return m_timeLocked; }
    void SetTimeLocked(bool value) { m_timeLocked = value; }
    float GetLockedTime() const { return m_lockedTime; }
    void SetLockedTime(float value) { m_lockedTime = value; }

    // Each false, with the output untouched, when its curve is none.
    bool GetBloomIntensity(float time, float& value) const;
    bool GetBrightPassTreshold(float time, float& value) const;
    bool GetNoiseIntensity(float time, float& value) const;
    bool GetSoftLightBlendColour1(float time, Vector3& value) const;
    bool GetSoftLightBlendColour2(float time, Vector3& value) const;
    bool GetFogColour(float time, Vector3& value) const;
    bool GetCloudColour(float time, Colour& value) const;
    // How far the tile tops give off their own colour: 0 by day, 1 at full night.
    bool GetTileGlow(float time, float& value) const;

    LightCurve* GetSunLight() const { return m_sunLight; }
    LightCurve* GetFillLight() const { return m_fillLight; }
    LightCurve* GetAmbientLight() const { return m_ambientLight; }

#define WORLD_CURVE_ACCESSORS(Name, Type, member)                                                            \
    Type* Get##Name##Curve() const { return member; }                                                        \
    void Set##Name##Curve(Type* curve) { member = curve; }
    WORLD_CURVE_ACCESSORS(BloomIntensity, BezierCurve, m_bloomIntensity)
    WORLD_CURVE_ACCESSORS(BrightPassTreshold, BezierCurve, m_brightPassTreshold)
    WORLD_CURVE_ACCESSORS(NoiseIntensity, BezierCurve, m_noiseIntensity)
    WORLD_CURVE_ACCESSORS(SoftLightBlendColour1, ColourCurve, m_softLight1)
    WORLD_CURVE_ACCESSORS(SoftLightBlendColour2, ColourCurve, m_softLight2)
    WORLD_CURVE_ACCESSORS(SunLight, LightCurve, m_sunLight)
    WORLD_CURVE_ACCESSORS(FillLight, LightCurve, m_fillLight)
    WORLD_CURVE_ACCESSORS(AmbientLight, LightCurve, m_ambientLight)
    WORLD_CURVE_ACCESSORS(FogColour, ColourCurve, m_fogColour)
    WORLD_CURVE_ACCESSORS(CloudColour, ColourCurve, m_cloudColour)
    WORLD_CURVE_ACCESSORS(TileGlow, BezierCurve, m_tileGlow)
#undef WORLD_CURVE_ACCESSORS

private:
    BezierCurve* m_bloomIntensity = nullptr;
    BezierCurve* m_brightPassTreshold = nullptr;
    BezierCurve* m_noiseIntensity = nullptr;
    ColourCurve* m_softLight1 = nullptr;
    ColourCurve* m_softLight2 = nullptr;
    LightCurve* m_sunLight = nullptr;
    LightCurve* m_fillLight = nullptr;
    LightCurve* m_ambientLight = nullptr;
    ColourCurve* m_fogColour = nullptr;
    ColourCurve* m_cloudColour = nullptr;
    BezierCurve* m_tileGlow = nullptr;
    bool m_postEffectsEnabled = true;
    bool m_timeLocked = false;
    float m_lockedTime = 0.0f;
};

class ResourceScope;

// "PostProcessSettings{0}" with the theme's suffix, of that class, in the scope; null (logged once)
// when absent or of another class.
PostProcessSettings* FindPostProcessSettings(const ResourceScope* scope, int32_t visualTheme);
// The "CameraSettings" object of that class in the scope; null (logged once) when absent.
CameraSettings* FindCameraSettings(const ResourceScope* scope);
