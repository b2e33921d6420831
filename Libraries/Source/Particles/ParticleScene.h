#pragma once
// The running effects of one scene. Systems handed to it are its own until removed.

#include "Core/Vector.h"

class ParticleSystem;

class ParticleScene
{
public:
    ParticleScene() = default;
    ~ParticleScene();
    ParticleScene(const ParticleScene&) = delete;
    ParticleScene& operator=(const ParticleScene&) = delete;

    void Add(ParticleSystem* system);
    // Takes the system out and deletes it; nothing for a system it does not hold.
    void Remove(ParticleSystem* system);
    const Vector<ParticleSystem*>& GetSystems() const { return m_systems; }

private:
    Vector<ParticleSystem*> m_systems;
};
