/*
 * Lets an input script wait on the running game and find where to click. IsConditionMet answers
 * the waits from the room screen, the match or the queue overlay. FindTilePoint and FindClipPoint
 * turn a tile or a movie clip into a pixel of an m_width by m_height area. Clip lookups go through
 * ClipMovies, whose order decides which movie answers first. Game objects are fetched anew on each
 * call, and a missing one mostly reads as "not yet", so a script can go on asking through boot and
 * menu changes.
 */
#include "app/MatchScriptHost.h"

#include "Core/Matrix4x4.h"
#include "Input/GameInput.h"
#include "Movie/GFxMovieView.h"
#include "Movie/MovieClip.h"
#include "app/Game.h"
#include "events/InteractionStates.h"
#include "menus/GameRoomScreen.h"
#include "menus/QueueHudController.h"
#include "ui/ScreenManager.h"
#include "match/InteractionStateMachine.h"
#include "model/Board.h"
#include "match/MatchController.h"
#include "model/MatchSession.h"
#include "model/MatchTypes.h"
#include "model/Player.h"
#include "online/GameSetup.h"
#include "progress/SaveManager.h"
#include "ui/HudView.h"
#include "ui/UiSystem.h"
#include "world/CameraMaths.h"
#include "world/LevelScene.h"

#include <cmath>
#include <vector>

namespace
{
// The online game room's waits, on the room screen as it reads input.
bool IsRoomConditionMet(const GameRoomScreen& room, InputScriptCondition condition)
{
    const GameSetup* setup = room.GetSetup();
    // An open dialog holds back all three room waits, as does an offline room or one without a
    // setup.
    if (setup == nullptr || !room.IsOnline() || room.GetDialogState() != kRoomDialogNone)
    {
        return false;
    }
    // A negative seat becomes a huge unsigned number, so it fails the kNumSlots test below and
    // matches no seat in the loop.
    const uint32_t local = static_cast<uint32_t>(room.GetLocalSeat());
    if (condition == kScriptWaitRoomOnline)
    {
        return room.IsHost();
    }
    if (condition == kScriptWaitSeatedInRoom)
    {
        // The range test stands before GetSlot so that a seat outside the table is never looked
        // up. The host doesn't pass this wait; it has the one above.
        return !room.IsHost() && local < GameSetup::kNumSlots && setup->GetSlot(local).HasPlayer() &&
               !room.IsWaitingForCharacter();
    }
    // Every other seat that is open holds a ready player.
    uint32_t others = 0;
    // With the local player in seat 0, a ready player in seat 1 and seat 2 closed, one more open
    // but empty seat makes this false. Once that seat is closed too, others is 1 and the wait is
    // met.
    for (uint32_t seat = 0; seat < GameSetup::kNumSlots; ++seat)
    {
        const GameSetupSlot& slot = setup->GetSlot(seat);
        if (seat == local || slot.GetKind() == kSlotClosed)
        {
            continue;
        }
        if (!slot.HasPlayer() || !slot.GetPlayer()->GetDetails().IsReady())
        {
            return false;
        }
        ++others;
    }
    // With every other seat closed the loop finds nobody unready, yet there is nobody to play with
    // either, so the count must be above zero.
    return others > 0;
}
} // namespace

bool MatchScriptHost::IsConditionMet(InputScriptCondition condition)
{
    // The room waits come before anything that needs a match, since they are asked while the menus
    // are up.
    if (condition == kScriptWaitRoomOnline || condition == kScriptWaitSeatedInRoom ||
        condition == kScriptWaitOthersReady)
    {
        const ScreenManager* screens = m_game.GetScreenManager();
        const auto* room =
            screens != nullptr ? static_cast<const GameRoomScreen*>(screens->GetScreen(kScreenGameRoom)) : nullptr;
        // The cast above is unchecked, so the screen registered as kScreenGameRoom must be a
        // GameRoomScreen. IsScreenShown also requires that it is the current screen and is reading
        // input.
        return room != nullptr && IsScreenShown(kScreenGameRoom) && IsRoomConditionMet(*room, condition);
    }
    const MatchController* match = m_game.GetMatchController();
    if (condition == kScriptWaitMatchStart)
    {
        return match != nullptr && match->GetGameMode() == kGameModeOnline;
    }
    if (condition == kScriptWaitRematchAsked)
    {
        const MatchSession* session = match != nullptr ? match->GetMatchSession() : nullptr;
        if (session == nullptr || match->GetGameMode() != kGameModeOnline)
        {
            return false;
        }
        // Counts the remote humans still present who want a rematch; one who doesn't yet makes the
        // wait fail. If one of two has left and the other asked, asked is 1 and the wait is met;
        // if both left, it is 0 and it is not.
        uint32_t asked = 0;
        for (uint32_t i = 0; i < session->GetNumPlayers(); ++i)
        {
            const Player& player = *session->GetPlayer(i);
            if (!player.IsRemoteHuman() || player.HasLeft())
            {
                continue;
            }
            if (!player.WantsRematch())
            {
                return false;
            }
            ++asked;
        }
        return asked > 0;
    }
    if (condition == kScriptWaitRoomFull)
    {
        // The overlay's room panel opens only once the room is full, and its buttons move until
        // the drawer stops: before that they are in the movie but not to be pressed.
        const QueueHudController* controller = QueueHudController::Instance();
        return controller != nullptr && controller->IsReadyOffered();
    }
    // Conditions not handled above need a match in play whose state machine would update now, so
    // they all fail during whatever holds that machine up.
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
    // Reached by kScriptWaitTurn and any other value without a branch of its own. The current
    // player must be a local human, and the machine must have left its idle and observe states.
    return session.GetPlayer(session.GetCurrentPlayer())->IsLocalHuman() && state != kInteractionIdle &&
           state != kInteractionObserve;
}

bool MatchScriptHost::FindTilePoint(int32_t tile, int32_t& x, int32_t& y)
{
    const MatchController* match = m_game.GetMatchController();
    const LevelScene* scene = match != nullptr ? match->GetLevelScene() : nullptr;
    const MatchSession* session = match != nullptr ? match->GetMatchSession() : nullptr;
    // The camera and the board are used without further tests below, so everything they need is
    // checked here, including that tile lies from 0 to GetNumTiles() - 1.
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
    // Stated as a negated range so that a NaN, which fails every comparison, is refused too.
    // Keeping u and v below 1 keeps the pixel inside: at a width of 1280, u = 0.5 gives 640 and u
    // = 0.999 gives 1278.
    if (!(u >= 0.0f && u < 1.0f && v >= 0.0f && v < 1.0f))
    {
        return false;
    }
    x = static_cast<int32_t>(std::floor(u * static_cast<float>(m_width)));
    y = static_cast<int32_t>(std::floor(v * static_cast<float>(m_height)));
    return true;
}

std::vector<const GFxMovieView*> MatchScriptHost::ClipMovies(bool shownOnly) const
{
    // Top first: the queue overlay over the menus over the HUD.
    std::vector<const GFxMovieView*> movies;
    const QueueHudController* queue = QueueHudController::Instance();
    const QueueHud* overlay = queue != nullptr ? queue->GetOverlay() : nullptr;
    // With shownOnly false, a loaded but hidden movie is listed as well, which HasClip relies on
    // to tell a clip that is merely hidden from one that doesn't exist.
    if (overlay != nullptr && overlay->GetView().GetMovie() != nullptr && (!shownOnly || overlay->IsVisible()))
    {
        movies.push_back(overlay->GetView().GetMovie());
    }
    const ScreenManager* screens = m_game.GetScreenManager();
    if (screens != nullptr && screens->GetMovie()->GetMovie() != nullptr && (!shownOnly || screens->IsActive()))
    {
        movies.push_back(screens->GetMovie()->GetMovie());
    }
    const UiSystem* ui = m_game.GetUiSystem();
    const HudView* view = ui != nullptr ? ui->GetHudView() : nullptr;
    // The HUD has no visibility test here, so it is listed in both modes once its movie exists.
    if (view != nullptr && view->GetMovie() != nullptr)
    {
        movies.push_back(view->GetMovie());
    }
    return movies;
}

bool MatchScriptHost::IsScreenShown(int32_t screen)
{
    const ScreenManager* screens = m_game.GetScreenManager();
    // The boot and the intro movie rule out every screen, whatever the screen manager reports as
    // current.
    if (m_game.GetState() == kGameStateBoot || m_game.GetState() == kGameStateIntroMovie || screens == nullptr ||
        !screens->IsActive() || screens->GetCurrentScreen() != screen)
    {
        return false;
    }
    // The save's indicator and dialogs lie over every screen and take the clicks meant for it; a
    // match's exit saves on its way to the menus.
    const SaveManager* saves = SaveManager::Instance();
    if (saves != nullptr && saves->IsBusy())
    {
        return false;
    }
    const Screen* current = screens->GetScreen(static_cast<ScreenId>(screen));
    // Being current is not enough: a screen that isn't reading input yet would miss the click.
    return current != nullptr && current->IsReadingInput();
}

std::string MatchScriptHost::DescribeState()
{
    const ScreenManager* screens = m_game.GetScreenManager();
    const SaveManager* saves = SaveManager::Instance();
    // States and screens are written as their enum numbers, for example "game state 3, screen 5,
    // menus active, reading input, saving".
    std::string state = "game state " + std::to_string(static_cast<int32_t>(m_game.GetState()));
    if (screens != nullptr)
    {
        const Screen* current = screens->GetScreen(static_cast<ScreenId>(screens->GetCurrentScreen()));
        state += ", screen " + std::to_string(static_cast<int32_t>(screens->GetCurrentScreen()));
        state += screens->IsActive() ? ", menus active" : ", menus inactive";
        state += current != nullptr && current->IsReadingInput() ? ", reading input" : ", not reading input";
    }
    if (saves != nullptr && saves->IsBusy())
    {
        state += ", saving";
    }
    return state;
}

bool MatchScriptHost::HasClip(const std::string& clip)
{
    // The interfaces' movies load during the boot: until it ends nothing can be said.
    if (m_game.GetState() == kGameStateBoot)
    {
        // True here means "not known to be missing", so a caller doesn't give up on a clip whose
        // movie is still loading.
        return true;
    }
    for (const GFxMovieView* movie : ClipMovies(false))
    {
        if (movie->HasClip(clip.c_str()))
        {
            return true;
        }
    }
    return false;
}

bool MatchScriptHost::FindClipPoint(const std::string& clip, int32_t& x, int32_t& y)
{
    const GameInput* input = m_game.GetGameInput();
    // The input's size is the divisor in the scaling below, so a zero width or height ends the
    // search first.
    if (input == nullptr || input->GetWidth() == 0 || input->GetHeight() == 0)
    {
        return false;
    }
    // The first movie that has the clip wins, so a name found in the overlay hides the same name
    // in the menus or the HUD.
    for (const GFxMovieView* movie : ClipMovies(true))
    {
        float px = 0.0f;
        float py = 0.0f;
        if (movie->FindClipPoint(clip.c_str(), px, py))
        {
            // The movies' viewport is the back buffer; the script measures the client area.
            x = static_cast<int32_t>(std::floor(px * static_cast<float>(m_width) / static_cast<float>(input->GetWidth())));
            // With a back buffer 1080 high and a client area 540 high, a py of 301 scales to 150.5
            // and is floored to 150.
            y = static_cast<int32_t>(
                std::floor(py * static_cast<float>(m_height) / static_cast<float>(input->GetHeight())));
            return true;
        }
    }
    return false;
}

const MovieClip* MatchScriptHost::FindShownPath(const std::string& path) const
{
    for (const GFxMovieView* movie : ClipMovies(true))
    {
        if (const MovieClip* clip = movie->FindClip(path.c_str()))
        {
            return clip;
        }
    }
    return nullptr;
}

bool MatchScriptHost::IsClipText(const std::string& path, const std::string& text, std::string& held)
{
    const MovieClip* clip = FindShownPath(path);
    // A path that finds no clip, or one that is not a text field, leaves held as the caller passed
    // it.
    if (clip == nullptr || !clip->m_textField)
    {
        return false;
    }
    // Filled before the comparison, so on a mismatch the caller can still see which text the field
    // holds.
    held = clip->m_text;
    return clip->IsShown() && held == text;
}

bool MatchScriptHost::IsClipOnFrame(const std::string& path, const std::string& label)
{
    const MovieClip* clip = FindShownPath(path);
    // A label lookup of 0 counts as not found. Without that test, an unknown label would match a
    // clip whose m_frame is 0.
    return clip != nullptr && clip->m_symbol != nullptr && clip->m_symbol->FindLabel(label) != 0 &&
           clip->m_symbol->FindLabel(label) == clip->m_frame;
}

// Returns null while there is nothing to report. A failed script's text points into its own error
// string, so use it while the script still exists and is unchanged.
const char* CheckInputScript(const ScriptedInput& script, InputScriptHost& host)
{
    if (script.HasFailed())
    {
        return script.GetError().c_str();
    }
    // A finished script is only a fault when the match now waits for a local player's move, which
    // no further input will make. During another player's turn, or once the match is over, this
    // stays quiet.
    if (script.IsFinished() && host.IsConditionMet(kScriptWaitTurn))
    {
        return "the input script ended with the match unfinished";
    }
    return nullptr;
}
