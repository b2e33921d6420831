// The level scene's birds: set up with the lighting, moved in the frame update, burst by the
// pointer and by shells and carriers.

#include "Render/SceneNode.h"
#include "Render/Scene.h"
#include "world/CameraMaths.h"
#include "world/LevelScene.h"
#include "world/SceneInstancing.h"

void LevelScene::SetUpBirds()
{
    if (m_scene != nullptr)
    {
        m_birds.SetUp(GetResourceScope(), m_scene->GetRootNode());
    }
}

void LevelScene::UpdateBirds()
{
    m_birds.Update(GetFrameTime(), GetBirdSettings(), m_random);
}

void LevelScene::PickBird(float x, float y, uint32_t width, uint32_t height)
{
    if (m_cameraNode == nullptr)
    {
        return;
    }
    Matrix4x4 viewProjection;
    GetCameraViewProjection(viewProjection, *m_cameraNode);
    m_birds.Pick([&](const SceneNode& part)
                 { return IsPointInProjectedBox(viewProjection, width, height, part, width, height, x, y); },
                 m_particles);
}

void LevelScene::HitBirds(SceneNode* node)
{
    if (node != nullptr)
    {
        m_birds.Hit(*node, m_particles);
    }
}
