#include "Particles/ParticleScene.h"

#include "Particles/ParticleSystem.h"

ParticleScene::~ParticleScene()
{
    for (ParticleSystem* system : m_systems)
    {
        delete system;
    }
}

void ParticleScene::Add(ParticleSystem* system)
{
    m_systems.PushBack(system);
}

void ParticleScene::Remove(ParticleSystem* system)
{
    for (ParticleSystem** it = m_systems.Begin(); it != m_systems.End(); ++it)
    {
        if (*it == system)
        {
            m_systems.Erase(it);
            delete system;
            return;
        }
    }
}
