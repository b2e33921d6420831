#include "app/MatchScriptHost.h"

#include "Core/Matrix4x4.h"
#include "Input/GameInput.h"
#include "Movie/GFxMovieView.h"
#include "app/Game.h"
#include "events/InteractionStates.h"
#include "match/InteractionStateMachine.h"
#include "model/Board.h"
#include "match/MatchController.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "ui/HudView.h"
#include "ui/UiSystem.h"
#include "world/CameraMaths.h"
#include "world/LevelScene.h"

#include <cmath>

bool MatchScriptHost::IsConditionMet(InputScriptCondition condition)
{
    const MatchController* match = m_game.GetMatchController();
    if (match == nullptr || match->GetMatchSession() == nullptr || !match->IsPlaying())
    {
        return false;
    }
    const InteractionStateMachine* machine = match->GetInteractionStateMachine();
    if (machine == nullptr || !machine->WouldUpdateState())
    {
        return false;
    }
    if (condition == kScriptWaitIdle)
    {
        return true;
    }
    const MatchSession& session = *match->GetMatchSession();
    const int32_t state = machine->GetCurrentIndex();
    return session.GetPlayer(session.GetCurrentPlayer())->IsLocalHuman() && state != kInteractionIdle &&
           state != kInteractionObserve;
}

bool MatchScriptHost::FindTilePoint(int32_t tile, int32_t& x, int32_t& y)
{
    const MatchController* match = m_game.GetMatchController();
    const LevelScene* scene = match != nullptr ? match->GetLevelScene() : nullptr;
    const MatchSession* session = match != nullptr ? match->GetMatchSession() : nullptr;
    if (scene == nullptr || session == nullptr || scene->GetCameraNode() == nullptr || tile < 0 ||
        static_cast<uint32_t>(tile) >= session->GetBoard()->GetNumTiles())
    {
        return false;
    }
    Matrix4x4 viewProjection;
    GetCameraViewProjection(viewProjection, *scene->GetCameraNode());
    float u = 0.0f;
    float v = 0.0f;
    ProjectToNormalisedScreen(u, v, scene->GetTileWorldPosition(*session->GetBoard()->GetTile(static_cast<uint32_t>(tile))),
                              viewProjection);
    if (!(u >= 0.0f && u < 1.0f && v >= 0.0f && v < 1.0f))
    {
        return false;
    }
    x = static_cast<int32_t>(std::floor(u * static_cast<float>(m_width)));
    y = static_cast<int32_t>(std::floor(v * static_cast<float>(m_height)));
    return true;
}

bool MatchScriptHost::FindClipPoint(const std::string& clip, int32_t& x, int32_t& y)
{
    const UiSystem* ui = m_game.GetUiSystem();
    const HudView* view = ui != nullptr ? ui->GetHudView() : nullptr;
    const GFxMovieView* movie = view != nullptr ? view->GetMovie() : nullptr;
    const GameInput* input = m_game.GetGameInput();
    float px = 0.0f;
    float py = 0.0f;
    if (movie == nullptr || input == nullptr || input->GetWidth() == 0 || input->GetHeight() == 0 ||
        !movie->FindClipPoint(clip.c_str(), px, py))
    {
        return false;
    }
    // The movie's viewport is the back buffer; the script measures the client area.
    x = static_cast<int32_t>(std::floor(px * static_cast<float>(m_width) / static_cast<float>(input->GetWidth())));
    y = static_cast<int32_t>(std::floor(py * static_cast<float>(m_height) / static_cast<float>(input->GetHeight())));
    return true;
}
