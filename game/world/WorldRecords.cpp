/*
 * Registers three kinds of record for loading by name, reads their curves at a given time, and
 * finds loaded records in a scope. RegisterProperties has to run before a package holding these
 * classes is loaded, because it supplies both the factory that makes the object and the setters
 * that fill it. After that the Find functions hash a name and a class name, look the object up and
 * return a plain pointer. The getters then evaluate one curve each, reporting a curve that is none
 * through LogMissingOnce and a false result instead of a default value.
 */
#include "world/WorldRecords.h"

#include "Core/Factory.h"
#include "Core/FactoryRegistry.h"
#include "Core/PropertyRegistrar.h"
#include "Core/String.h"
#include "Particles/BezierCurve.h"
#include "world/SceneNames.h"
#include "world/WorldLog.h"

#include <cmath>

namespace
{
// Hands the registry a new factory for T, which it owns from then on through the OwnedPtr. T needs
// to be a class that FactoryOf can build.
template <class T>
void RegisterFactory()
{
    FactoryRegistry::Register(OwnedPtr<Factory>(new FactoryOf<T>()));
}

// Narrows the curve's colour to its r, g and b, so alpha is lost here; GetCloudColour needs alpha
// and does not come through this helper. The property text serves the log alone and has no part in
// the evaluation.
bool EvaluateRgb(const ColourCurve* curve, const char* property, float time, Vector3& value)
{
    if (curve == nullptr)
    {
        LogMissingOnce("Curve", property);
        return false;
    }
    const Colour colour = curve->Evaluate(time);
    value = Vector3(colour.r, colour.g, colour.b);
    return true;
}

bool EvaluateFloat(const BezierCurve* curve, const char* property, float time, float& value)
{
    if (curve == nullptr)
    {
        LogMissingOnce("Curve", property);
        return false;
    }
    value = curve->Evaluate(time);
    return true;
}
} // namespace

TypeDescriptor& CameraSettings::Descriptor()
{
    // Built on the first call, after the parent's descriptor, which is fetched as an argument.
    // This keeps the pair in the right order however static objects in other source files are
    // initialised.
    static TypeDescriptor descriptor(&Serialisable::Descriptor(), GetClassName());
    return descriptor;
}

void CameraSettings::RegisterProperties()
{
    using C = CameraSettings;
    RegisterFactory<C>();
    // The quoted names are separate from the accessor names, so renaming a C++ method does not
    // change the name a property is registered under.
    PropertyRegistrar<C>()
        .Value("CurveWidth", &C::GetCurveWidth, &C::SetCurveWidth)
        .Value("CurveDepth", &C::GetCurveDepth, &C::SetCurveDepth);
}

TypeDescriptor& LightCurve::Descriptor()
{
    static TypeDescriptor descriptor(&Serialisable::Descriptor(), GetClassName());
    return descriptor;
}

void LightCurve::RegisterProperties()
{
    using C = LightCurve;
    RegisterFactory<C>();
    PropertyRegistrar<C>()
        .Reference("LightIntensity", &C::GetLightIntensity, &C::SetLightIntensity)
        .Reference("LightColour", &C::GetLightColour, &C::SetLightColour);
}

bool LightCurve::Evaluate(float time, Vector3& colour, float& intensity) const
{
    // Both curves are tested before anything is written. Testing them one at a time could give the
    // caller a new colour together with an old intensity.
    if (m_intensity == nullptr || m_colour == nullptr)
    {
        // One name is logged per call: with both curves none it is LightIntensity, and LightColour
        // is named when it alone is none.
        LogMissingOnce("Curve", m_intensity == nullptr ? "LightCurve.LightIntensity" : "LightCurve.LightColour");
        return false;
    }
    // The result can be ignored because m_colour was tested above.
    EvaluateRgb(m_colour, "LightCurve.LightColour", time, colour);
    intensity = m_intensity->Evaluate(time);
    return true;
}

TypeDescriptor& PostProcessSettings::Descriptor()
{
    static TypeDescriptor descriptor(&Serialisable::Descriptor(), GetClassName());
    return descriptor;
}

void PostProcessSettings::RegisterProperties()
{
    // SunLight, FillLight and AmbientLight refer to LightCurve records, so that class is
    // registered along with this one. A caller that registers PostProcessSettings needs no
    // separate call for LightCurve.
    LightCurve::RegisterProperties();
    using C = PostProcessSettings;
    RegisterFactory<C>();
    PropertyRegistrar<C>()
        .Value("PostEffectsEnabled", &C::GetPostEffectsEnabled, &C::SetPostEffectsEnabled)
        .Value("TimeLocked", &C::IsTimeLocked, &C::SetTimeLocked)
        .Value("LockedTime", &C::GetLockedTime, &C::SetLockedTime)
        .Reference("BloomIntensity", &C::GetBloomIntensityCurve, &C::SetBloomIntensityCurve)
        .Reference("BrightPassTreshold", &C::GetBrightPassTresholdCurve, &C::SetBrightPassTresholdCurve)
        .Reference("NoiseIntensity", &C::GetNoiseIntensityCurve, &C::SetNoiseIntensityCurve)
        .Reference("SoftLightBlendColour1", &C::GetSoftLightBlendColour1Curve, &C::SetSoftLightBlendColour1Curve)
        .Reference("SoftLightBlendColour2", &C::GetSoftLightBlendColour2Curve, &C::SetSoftLightBlendColour2Curve)
        .Reference("SunLight", &C::GetSunLightCurve, &C::SetSunLightCurve)
        .Reference("FillLight", &C::GetFillLightCurve, &C::SetFillLightCurve)
        .Reference("AmbientLight", &C::GetAmbientLightCurve, &C::SetAmbientLightCurve)
        .Reference("FogColour", &C::GetFogColourCurve, &C::SetFogColourCurve)
        .Reference("CloudColour", &C::GetCloudColourCurve, &C::SetCloudColourCurve)
        .Reference("TileGlow", &C::GetTileGlowCurve, &C::SetTileGlowCurve);
}

bool PostProcessSettings::GetBloomIntensity(float time, float& value) const
{
    return EvaluateFloat(m_bloomIntensity, "PostProcessSettings.BloomIntensity", time, value);
}

bool PostProcessSettings::GetBrightPassTreshold(float time, float& value) const
{
    return EvaluateFloat(m_brightPassTreshold, "PostProcessSettings.BrightPassTreshold", time, value);
}

bool PostProcessSettings::GetNoiseIntensity(float time, float& value) const
{
    return EvaluateFloat(m_noiseIntensity, "PostProcessSettings.NoiseIntensity", time, value);
}

bool PostProcessSettings::GetTileGlow(float time, float& value) const
{
    return EvaluateFloat(m_tileGlow, "PostProcessSettings.TileGlow", time, value);
}

bool PostProcessSettings::GetSoftLightBlendColour1(float time, Vector3& value) const
{
    return EvaluateRgb(m_softLight1, "PostProcessSettings.SoftLightBlendColour1", time, value);
}

bool PostProcessSettings::GetSoftLightBlendColour2(float time, Vector3& value) const
{
    return EvaluateRgb(m_softLight2, "PostProcessSettings.SoftLightBlendColour2", time, value);
}

bool PostProcessSettings::GetFogColour(float time, Vector3& value) const
{
    return EvaluateRgb(m_fogColour, "PostProcessSettings.FogColour", time, value);
}

// Returns the whole Colour, alpha included, and so repeats the null test that the RGB getters
// share through EvaluateRgb.
bool PostProcessSettings::GetCloudColour(float time, Colour& value) const
{
    if (m_cloudColour == nullptr)
    {
        LogMissingOnce("Curve", "PostProcessSettings.CloudColour");
        return false;
    }
    value = m_cloudColour->Evaluate(time);
    return true;
}

namespace
{
// Record must supply GetClassName and be a reflected type, as its class name is half of the
// look-up key and the cast checks the object found.
template <class Record>
Record* FindWorldRecord(const ResourceScope* scope, const char* objectName)
{
    const ResourceHandle handle = FindSerialisableObject(scope, HashedName(objectName).Value(),
                                                         HashedName(Record::GetClassName()).Value());
    Record* record = ReflectedCast<Record>(GetSerialisableObject(handle));
    // The log call does not end the function: null still goes back, and the caller has to test for
    // it.
    if (record == nullptr)
    {
        LogMissingOnce(Record::GetClassName(), objectName);
    }
    // The scope's table keeps the object; the handle taken for the look-up goes.
    return record;
}
} // namespace

PostProcessSettings* FindPostProcessSettings(const ResourceScope* scope, int32_t visualTheme)
{
    // The local String holds the composed name until the look-up has returned, which keeps the
    // pointer from Text valid during the call.
    String name("PostProcessSettings");
    name.Append(GetVisualThemeSuffix(visualTheme));
    return FindWorldRecord<PostProcessSettings>(scope, name.Text());
}

CameraSettings* FindCameraSettings(const ResourceScope* scope)
{
    // Object name and class name are the same text here, so both halves of the key are hashes of
    // "CameraSettings".
    return FindWorldRecord<CameraSettings>(scope, "CameraSettings");
}
