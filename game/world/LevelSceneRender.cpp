// Drawing the level scene: graphics settings, the scene pass with its post effects and the overlay.

#include "world/LevelScene.h"

#include "Particles/EffectNode.h"
#include "Particles/ParticleModule.h"
#include "Particles/ParticleRendererInterface.h"
#include "Particles/ParticleScene.h"
#include "Particles/ParticleSystem.h"
#include "Render/Camera.h"
#include "Render/CollisionWorld.h"
#include "Render/Light.h"
#include "Render/PostFX.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "Render/Scene.h"
#include "Render/SceneNode.h"
#include "Render/SceneRenderer.h"
#include "Render/ScreenQuad.h"
#include "Render/ShadowCamera.h"
#include "Render/Texture.h"
#include "model/Board.h"
#include "model/MatchSession.h"
#include "model/Rules.h"
#include "world/CameraMaths.h"
#include "world/SceneMatchView.h"
#include "world/WorldRecords.h"

#include <cmath>
#include <cstdio>

// Gives the corner of a copy quad that is 2 by 2 in clip space, moved half a pixel left and up.
// For 1000 by 500, a is 0.0005 and b is 0.001, so the corner is (-1.001, 1.002). Both sizes must
// be above zero.
Vector2 GetCopyQuadPosition(uint32_t width, uint32_t height)
{
    const float a = 0.5f / static_cast<float>(width);
    const float b = 0.5f / static_cast<float>(height);
    return Vector2(-1.0f - 2.0f * a, 1.0f + 2.0f * b);
}

// ---- Rendering ----

void LevelScene::SetGraphicsSettings(bool postEffects, int32_t antialiasing, int32_t shadows,
                                     int32_t lighting, int32_t particles)
{
    // The settings are only stored here; Render hands them on every time it draws, so a change
    // shows from the next frame.
    m_postEffectsOn = postEffects;
    // Only a setting of 1 turns antialiasing on, stored as 2; any other value becomes 0, which
    // Render also takes as the sign to skip the scene target when post effects are off.
    m_antialiasing = antialiasing == 1 ? 2 : 0;
    m_shadowSetting = shadows;
    m_lightingSetting = lighting;
    m_particleSetting = particles;
}

// Draws the scene by one of three routes, then the overlay: through the scene target and the post
// effect, through the scene target and a plain copy when only antialiasing is on, or straight into
// the back buffer. Without a renderer or device nothing is drawn, while a null particle renderer
// only leaves the particles out.
void LevelScene::Render(SceneRenderer* renderer, ParticleRendererInterface* particles, RenderDevice* device)
{
    if (!m_renderEnabled || !m_setUp || renderer == nullptr || device == nullptr)
    {
        return;
    }
    BackBufferTarget& back = device->GetBackBufferTarget();
    if (m_cameraNode != nullptr)
    {
        const float aspect = static_cast<float>(back.GetWidth()) / static_cast<float>(back.GetHeight());
        m_cameraNode->SetAspectRatio(aspect);
        if (aspect != m_framing.aspect)
        {
            // The back buffer is what is shown: the board is framed for its shape.
            FrameBoard(aspect);
        }
    }
    renderer->SetLightingMode(m_lightingSetting);
    renderer->SetShadowQuality(m_shadowSetting);
    m_display->SetMultisampleType(m_antialiasing);
    SetParticleQuality(m_particleSetting);
    // The renderer is only at hand here, so the fog the update chose is handed over now.
    FogSettings fog;
    fog.colour = m_fogColour;
    fog.texture = m_fogTexture;
    fog.falloffV = 0.0f;
    fog.rangeStart = m_fogTop;
    fog.rangeEnd = m_fogBottom;
    renderer->SetFog(fog);

    RenderTarget* sceneTarget = m_display->GetSceneTarget();
    PostEffect* post = m_display->GetPostEffect();
    // Post effects need the setting, a scene target and the effect itself; if one is absent, the
    // frame falls back to the plain routes below.
    if (m_postEffectsOn && sceneTarget != nullptr && post != nullptr)
    {
        float t = GetTimeOfDay();
        // A locked time replaces the time of day for the post effect values only; the scene itself
        // does not read it from here.
        if (m_postProcess != nullptr && m_postProcess->IsTimeLocked())
        {
            t = m_postProcess->GetLockedTime();
        }
        RenderScene(*renderer, *sceneTarget, particles, *device);
        // RenderScene has unbound its target by now, so the back buffer is bound as the
        // destination while the scene target is read as a texture.
        back.Bind(*device);
        float bloom = 0.0f;
        float threshold = 0.0f;
        float noise = 0.0f;
        Vector3 colour1(0.5f, 0.5f, 0.5f);
        Vector3 colour2(0.5f, 0.5f, 0.5f);
        // Without a post process record the starting values above go to the effect as they are:
        // zero bloom, threshold and noise, and mid-grey for both colours.
        if (m_postProcess != nullptr)
        {
            m_postProcess->GetBloomIntensity(t, bloom);
            m_postProcess->GetBrightPassTreshold(t, threshold);
            m_postProcess->GetNoiseIntensity(t, noise);
            m_postProcess->GetSoftLightBlendColour1(t, colour1);
            m_postProcess->GetSoftLightBlendColour2(t, colour2);
        }
        // The cast is not checked at run time, so the display's scene target must really be a
        // RenderTargetTexture.
        auto* texture = static_cast<RenderTargetTexture*>(sceneTarget)->GetTexture().Get<Texture>();
        post->Render(texture, bloom, threshold, noise, colour1, colour2);
    }
    else
    {
        // The quad is made the first time a frame is drawn without post effects, and kept for
        // later frames.
        if (m_screenQuad == nullptr)
        {
            m_screenQuad = new ScreenQuad(*device);
        }
        if (m_antialiasing != 0 && sceneTarget != nullptr)
        {
            RenderScene(*renderer, *sceneTarget, particles, *device);
            back.Bind(*device);
            auto* texture = static_cast<RenderTargetTexture*>(sceneTarget)->GetTexture().Get<Texture>();
            m_screenQuad->DrawTexture(GetCopyQuadPosition(sceneTarget->GetWidth(), sceneTarget->GetHeight()),
                                      Vector2(2.0f, 2.0f), texture, 0);
        }
        else
        {
            back.Bind(*device);
            RenderScene(*renderer, back, particles, *device);
        }
    }
    // The overlay comes after whichever route was taken, so the post effect has already run and
    // does not alter its text.
    DrawOverlay(renderer, device);
}

// Draws the world into the given target: the shadow view is fitted first, then the scene is
// submitted, and the particles follow. The target is bound and unbound in here, so a caller that
// goes on drawing must bind its own.
void LevelScene::RenderScene(SceneRenderer& renderer, RenderTarget& target, ParticleRendererInterface* particles,
                             RenderDevice& device)
{
    if (m_collisionDebugDraw && m_debugLines != nullptr)
    {
        m_collisionWorld->DrawDebug(*m_debugLines);
    }
    CameraNode* camera = m_scene->GetActiveCamera();
    // The renderer outlives this scene: it holds the scene's shadow camera only while the scene draws.
    // Without one, the renderer's own shadow camera would replace the fitted view before its pass.
    if (m_shadowCamera != nullptr)
    {
        renderer.SetShadowCamera(m_shadowCamera);
    }
    // The cast gives null for no shadow camera as well as for one that is not orthographic; in
    // both cases the fitting is skipped and the scene is still drawn.
    OrthographicCameraData* shadow = dynamic_cast<OrthographicCameraData*>(renderer.GetShadowCamera());
    if (camera != nullptr && shadow != nullptr)
    {
        // The fitted box takes its sides from the scene bounds, but its height is fixed from -140
        // to 50, whatever the bounds say in y.
        const Vector3 lo(m_sceneBounds.GetMin().x, -140.0f, m_sceneBounds.GetMin().z);
        const Vector3 hi(m_sceneBounds.GetMax().x, 50.0f, m_sceneBounds.GetMax().z);
        FitShadowCamera(*camera->GetCameraData(), &device, lo, hi, *shadow);
    }
    target.Bind(device);
    device.Clear(m_display->GetClearColour(), 3);
    m_depthTexture = m_scene->Submit(renderer);
    if (m_shadowCamera != nullptr)
    {
        renderer.SetShadowCamera(nullptr);
    }
    target.Unbind(device);
    // The particles are drawn after Submit because they take the depth texture it has just
    // returned.
    if (particles != nullptr && camera != nullptr)
    {
        m_particles->Render(*particles, target, *camera->GetCameraData(), m_depthTexture);
    }
    // The frame is counted before the overlay is drawn, so the frame rate worked out in the same
    // Render call already includes it.
    m_overlay.CountRenderedFrame();
}

void LevelScene::DrawOverlay(SceneRenderer* renderer, RenderDevice* device)
{
    static_cast<void>(renderer);
    OverlayFrame frame;
    frame.device = device;
    MatchSession* session = GetMatchSession();
    if (m_match != nullptr)
    {
        frame.timeLimit = m_match->GetTimeLimit();
    }
    if (session != nullptr && session->HasDebugMenu())
    {
        m_display->DrawDebugMenu(*session);
    }
    if (session != nullptr)
    {
        frame.turnTimeLeft = session->GetTurnTimeLeft();
        // A null board makes the overlay leave out the line of remaining tiles.
        frame.board = session->HasBoard() ? session->GetBoard() : nullptr;
    }
    else
    {
        // Undoes the limit taken from the match above: without a session there is no turn time,
        // and a limited match would otherwise send the HUD a time of 0.
        frame.timeLimit = kTimeLimitUnlimited;
    }
    frame.frameSeconds = GetFrameTime();
    // The call supplies the planning time and search depth along with its result, which decides
    // whether the timing line is drawn at all.
    frame.aiTiming = m_display->GetAiTiming(frame.aiPlanningSeconds, frame.aiSearchDepth);
    frame.hudShown = m_ready;
    m_overlay.Draw(frame, *m_overlayHud);
}
