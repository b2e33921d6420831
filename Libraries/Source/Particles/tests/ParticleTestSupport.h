// Particle records made in code for the tests and benchmarks: curves baked as loading bakes them, configurations
// bound to a table of their own, all deleted with the fixture.
#pragma once

#include "Core/FatalError.h"
#include "Core/Random.h"
#include "Particles/ParticleSystem.h"
#include "Particles/ParticleSystemConfiguration.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Thrown in place of stopping the process, so that a test can catch a fatal error and compare its
// text.
struct FatalStop
{
    std::string text;
};

// Throwing leaves the failing function at once, so the code after a fatal error does not run. The
// text is copied into the exception and does not depend on the caller's buffer.
[[noreturn]] inline void ThrowFatal(int, const char* text)
{
    throw FatalStop{text};
}

// Owns what it makes: the raw pointers it returns stay valid until the fixture ends or Destroy is
// called, and callers must not delete them. The manager and the fatal handler are shared by the
// whole process, so keep one of these alive at a time.
class ParticleRecords
{
public:
    // The handler is exchanged in the initialiser list, before the body runs, so a fatal error
    // during registration already throws.
    ParticleRecords() : m_previousHandler(SetFatalErrorHandler(&ThrowFatal))
    {
        SerialisableManager::Create();
        RegisterParticleTypes();
    }
    ~ParticleRecords()
    {
        // Newest first: configurations go before the curves they read.
        while (!m_objects.empty())
        {
            // Popping one by one settles the order, since the standard does not say in which order
            // a vector destroys its elements. It also has to happen here: members are destroyed
            // after this body, when the manager is already gone.
            m_objects.pop_back();
        }
        SerialisableManager::Destroy();
        SetFatalErrorHandler(m_previousHandler);
    }

    template <class T>
    T* Make()
    {
        // Ids count up from 0x5001, so each object of a fixture has its own.
        auto object = std::make_unique<T>(++m_nextId);
        T* raw = object.get();
        m_objects.push_back(std::move(object));
        return raw;
    }

    // Baked as after loading; interval 0 keeps the default.
    BezierCurve* Curve(const std::vector<FloatPair>& points, float interval = 0.0f)
    {
        BezierCurve* curve = Make<BezierCurve>();
        if (interval != 0.0f)
        {
            curve->SetSampleInterval(interval);
        }
        Vector<FloatPair> list;
        for (const FloatPair& point : points)
        {
            list.PushBack(point);
        }
        curve->SetControlPoints(list);
        // Baking happens in OnLoaded, so the interval and the points have to be set before it.
        curve->OnLoaded(&m_table);
        return curve;
    }
    BezierCurve* Constant(float value) { return Curve({{0.0f, value}, {1.0f, value}}); }
    // A straight rise from (0, a) to (1, b) as one segment.
    BezierCurve* Line(float a, float b)
    {
        // Control points at thirds of both axes make the cubic run evenly along the line. Line(1,
        // 0) gets the values 1, 2/3, 1/3 and 0, so the curve at x is 1 - x.
        return Curve({{0.0f, a}, {1.0f / 3.0f, a + (b - a) / 3.0f}, {2.0f / 3.0f, a + 2.0f * (b - a) / 3.0f}, {1.0f, b}});
    }
    VariationCurve* Variation(BezierCurve* value, BezierCurve* variation)
    {
        VariationCurve* curve = Make<VariationCurve>();
        curve->SetValue(value);
        curve->SetVariation(variation);
        return curve;
    }
    // With a variation of 0 the random draw has no effect, which is what lets tests compare exact
    // values.
    VariationCurve* Fixed(float value) { return Variation(Constant(value), Constant(0.0f)); }
    ColourCurve* ColourOf(BezierCurve* r, BezierCurve* g, BezierCurve* b, BezierCurve* a)
    {
        ColourCurve* curve = Make<ColourCurve>();
        curve->SetRed(r);
        curve->SetGreen(g);
        curve->SetBlue(b);
        curve->SetAlpha(a);
        // The channels are in place before OnLoaded, so it finds them when it runs.
        curve->OnLoaded(&m_table);
        return curve;
    }
    DirectionVariationCurve* Direction(VariationCurve* yaw, VariationCurve* pitch)
    {
        DirectionVariationCurve* curve = Make<DirectionVariationCurve>();
        curve->SetYaw(yaw);
        curve->SetPitch(pitch);
        return curve;
    }
    Vector3VariationCurve* Vector3Of(VariationCurve* x, VariationCurve* y, VariationCurve* z)
    {
        Vector3VariationCurve* curve = Make<Vector3VariationCurve>();
        curve->SetX(x);
        curve->SetY(y);
        curve->SetZ(z);
        return curve;
    }
    Colour4VariationCurve* Colour4Of(VariationCurve* r, VariationCurve* g, VariationCurve* b, VariationCurve* a)
    {
        Colour4VariationCurve* curve = Make<Colour4VariationCurve>();
        curve->SetRed(r);
        curve->SetGreen(g);
        curve->SetBlue(b);
        curve->SetAlpha(a);
        curve->OnLoaded(&m_table);
        return curve;
    }

    // Every curve constant: spawn rate 10, life 1 s, speed 1 along +z, size 1, white, no spread.
    // Not bound; Bind makes it run.
    ParticleEmitterConfiguration* Emitter(float spawnRate = 10.0f)
    {
        // Tests start from this and replace only the curves they are about. Each curve is a new
        // object, so changing one emitter leaves the others alone.
        auto* c = Make<ParticleEmitterConfiguration>();
        c->SetSpawnRate(Fixed(spawnRate));
        c->SetParticleLifeTime(Fixed(1.0f));
        c->SetInitialDirectionSpreadAngle(Constant(0.0f));
        c->SetInitialDirection(Direction(Fixed(0.0f), Fixed(0.0f)));
        c->SetInitialSize(Fixed(1.0f));
        c->SetInitialRotation(Fixed(0.0f));
        c->SetInitialRotationRate(Fixed(0.0f));
        c->SetInitialColour(Colour4Of(Fixed(1.0f), Fixed(1.0f), Fixed(1.0f), Fixed(1.0f)));
        c->SetInitialPosition(Vector3Of(Fixed(0.0f), Fixed(0.0f), Fixed(0.0f)));
        c->SetInitialSpeed(Fixed(1.0f));
        c->SetSpeedOverLife(Constant(1.0f));
        c->SetRotationOverLife(Constant(1.0f));
        c->SetSizeOverLife(Constant(1.0f));
        c->SetColourOverLife(ColourOf(Constant(1.0f), Constant(1.0f), Constant(1.0f), Constant(1.0f)));
        return c;
    }
    ParticleEmitterConfiguration* Bind(ParticleEmitterConfiguration* configuration)
    {
        // Gives the configuration the fixture's table, which it also uses for its texture. Setters
        // still work afterwards, and many tests change curves on a bound configuration.
        configuration->OnLoaded(&m_table);
        return configuration;
    }
    ParticleEmitterConfiguration* BoundEmitter(float spawnRate = 10.0f) { return Bind(Emitter(spawnRate)); }

    ParticleSystemConfiguration* System(const std::vector<ParticleEmitterConfiguration*>& emitters)
    {
        auto* c = Make<ParticleSystemConfiguration>();
        for (ParticleEmitterConfiguration* emitter : emitters)
        {
            // Inserting at the current size appends, so the list keeps the order of the argument.
            c->InsertEmitter(static_cast<uint32_t>(c->GetEmitterList().Size()), emitter);
        }
        return c;
    }

    // Deletes one object made here before the fixture ends.
    void Destroy(Serialisable* object)
    {
        for (auto it = m_objects.begin(); it != m_objects.end(); ++it)
        {
            if (it->get() == object)
            {
                // Erasing deletes the object and invalidates the iterator, so the search has to
                // stop here. A pointer not made by this fixture matches nothing and is left alone.
                m_objects.erase(it);
                return;
            }
        }
    }

    SerialisableTable& Table() { return m_table; }

private:
    FatalErrorHandler m_previousHandler;
    SerialisableTable m_table;
    std::vector<std::unique_ptr<Serialisable>> m_objects;
    uint64_t m_nextId = 0x5000;
};

// Comparing bits is stricter than comparing floats: 0.0 and -0.0 differ, and a NaN equals itself
// if its bits match. 1.0 gives 0x3F800000.
inline uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
