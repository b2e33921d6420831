/*
 * Owns a table of screens indexed by id and the menu movie they share, and moves between screens
 * by running the old one's Leave and the new one's Enter. LoadMenuMovie and BuildScreens may run
 * in either order, since whichever comes second attaches the button handler to the movie. While
 * active, Update passes the mouse to the movie, lets the current screen act, then advances the
 * movie and the music. Button commands from the movie reach the screens through the handler and
 * four signals.
 */
#include "ui/ScreenManager.h"

#include "Audio/SoundCues.h"
#include "Input/GameInput.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "ui/CameraControl.h"
#include "ui/UiSystem.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace
{
// Indexed by MenuHighlightState, so the order must follow the enum's values 0 to 6.
const char* const kHighlightLabels[] = {
    "NotSetNotHighlighted",      "NotSetHighlighted",         "SetNotHighlighted",       "SetHighlighted",
    "UnavailableNotHighlighted", "UnavailableHighlighted", "UnavailableNotSelectable",
};
} // namespace

ScreenManager::ScreenManager() : ScreenManager(nullptr, nullptr, nullptr)
{
}

ScreenManager::ScreenManager(UiSystem* ui, GameInput* input, RenderDevice* device)
    : m_ui(ui), m_input(input), m_device(device), m_soundPlayer(PlayMenuSound), m_music(new MenuMusic())
{
    // Fills each slot with an empty pointer, so any id from 0 to kScreenCount - 1 is a valid index
    // before the screens are built.
    for (int32_t i = 0; i < kScreenCount; ++i)
    {
        m_screens.PushBack(SharedPtr<Screen>());
    }
}

ScreenManager::~ScreenManager()
{
    m_music->FadeOut();
    // The handler points at this object's signals and the movie shares it, so it is detached
    // before the signals go.
    if (m_movie)
    {
        m_movie->SetState(GFxState_FSCommandHandler, SharedPtr<GFxState>());
    }
}

int32_t ScreenManager::ComputeWidescreen(uint32_t width, uint32_t height)
{
    // 1920 by 1080 gives about 1.78 and so 1; 1280 by 1024 gives 1.25 and so 0. Rounding the
    // quotient to float makes an exact 1.4, such as 1400 by 1000, equal to 1.4f and therefore not
    // wide.
    const float aspect = static_cast<float>(static_cast<double>(static_cast<float>(width)) /
                                            static_cast<double>(static_cast<float>(height)));
    return aspect > 1.4f ? 1 : 0;
}

bool ScreenManager::LoadMenuMovie()
{
    RefreshAspect();
    if (m_ui == nullptr)
    {
        return true;
    }
    m_movie = m_ui->LoadMovie(String("menu\\menu"));
    m_view.reset(new MovieMenuView(m_movie));
    // The movie gets the address of m_widescreen, not its value, so the field must stay in place
    // for as long as the movie may read it.
    m_movie->SetUserData(&m_widescreen);
    if (m_handler)
    {
        m_movie->SetState(GFxState_FSCommandHandler, m_handler);
    }
    return true;
}

bool ScreenManager::IsMovieLoaded() const
{
    if (m_ui == nullptr)
    {
        return true;
    }
    // False until LoadMenuMovie has set a movie.
    return m_movie && m_movie->GetMovieData().frameCount == m_movie->GetFrameCount();
}

MenuView* ScreenManager::GetMovie() const
{
    if (m_view != nullptr)
    {
        return m_view.get();
    }
    return &NullMenuView::Instance();
}

void ScreenManager::UseMovieView(std::unique_ptr<MenuView> view)
{
    m_view = std::move(view);
}

void ScreenManager::RefreshAspect()
{
    if (m_device != nullptr)
    {
        BackBufferTarget& target = m_device->GetBackBufferTarget();
        m_widescreen = ComputeWidescreen(target.GetWidth(), target.GetHeight());
    }
    if (m_movie)
    {
        m_movie->SetUserData(&m_widescreen);
    }
}

void ScreenManager::CreateScreens()
{
    BuildScreens();
    SwitchScreen(kScreenSplash);
}

void ScreenManager::BuildScreens()
{
    // kScreenGameRoom is not in this list, so its slot stays empty until SetScreen fills it.
    // Without a factory no slot is filled here, but the music and the handler are still set up.
    static const ScreenId kOrder[] = {
        kScreenSplash,          kScreenMainMenu,        kScreenRoomBrowser,     kScreenCredits,
        kScreenSettings,        kScreenHowToPlay,       kScreenMyProgress,      kScreenTitleProgress,
        kScreenTrophyProgress,  kScreenScoreboards,     kScreenPause,           kScreenPostGameInProgress,
        kScreenPostGameFinished, kScreenCampaign,       kScreenCampaignStory,   kScreenEmpty,
        kScreenTutorialMenu,    kScreenTutorialInfo,    kScreenAcceptInvite,    kScreenCheckingTrophies,
        kScreenTutorialFail,
    };
    if (m_factory != nullptr)
    {
        for (ScreenId id : kOrder)
        {
            m_screens[static_cast<uint32_t>(id)] = m_factory->CreateScreen(id);
        }
    }
    m_music->Load();
    m_handler = SharedPtr<ButtonEventHandler>(
        new ButtonEventHandler(&m_rolledOver, &m_rolledOut, &m_released, &m_pressed));
    if (m_movie)
    {
        m_movie->SetState(GFxState_FSCommandHandler, m_handler);
    }
}

void ScreenManager::SetScreen(ScreenId id, const SharedPtr<Screen>& screen)
{
    // An id out of range is ignored. Replacing the current screen runs neither Leave on the old
    // one nor Enter on the new one.
    if (id >= 0 && id < kScreenCount)
    {
        m_screens[static_cast<uint32_t>(id)] = screen;
    }
}

Screen* ScreenManager::GetScreen(ScreenId id) const
{
    return id >= 0 && id < kScreenCount ? m_screens[static_cast<uint32_t>(id)].Get() : nullptr;
}

void ScreenManager::SwitchScreen(ScreenId id)
{
    Screen* next = GetScreen(id);
    if (next == nullptr)
    {
        // Leaving the old screen with nothing to enter would leave the menus without a screen. A
        // manager holding no screen at all runs without menus (the headless match runner): a
        // switch there is no fault worth a line.
        const bool menus = std::any_of(m_screens.Begin(), m_screens.End(),
                                       [](const SharedPtr<Screen>& screen) { return screen.Get() != nullptr; });
        if (menus)
        {
            std::fprintf(stderr, "vellmoor: menu screen %d does not exist; the screen stays %d\n",
                         static_cast<int>(id), static_cast<int>(m_current));
        }
        return;
    }
    // The sound plays only when the switch falls in a frame with a left-button release or a Back
    // press, so switches made by the program itself are silent. For the tutorial info screen the
    // release does not count.
    if (m_input != nullptr &&
        ((id != kScreenTutorialInfo && m_input->IsActionReleased(kLeftButtonAction)) ||
         m_input->IsActionPressed(kBackAction)))
    {
        PlaySound(m_pendingSound);
    }
    // m_current starts as the splash, so the first switch calls the splash's Leave before any
    // Enter has run; a screen's Leave has to bear that.
    if (Screen* old = GetScreen(m_current))
    {
        old->Leave();
    }
    // Changed before Enter, so the new screen already finds itself current there.
    m_current = id;
    ++m_switches;
    next->Enter();
    // A pending sound serves one switch, whether it was played or not. Since this runs after
    // Enter, a sound that Enter sets is overwritten.
    m_pendingSound = kForwardSound;
}

void ScreenManager::SetMenuSoundPlayer(MenuSoundPlayer player)
{
    // Null brings back the default player, so PlaySound can call the pointer without a test.
    m_soundPlayer = player != nullptr ? player : PlayMenuSound;
}

void ScreenManager::PlaySound(int32_t index) const
{
    m_soundPlayer(index);
}

void ScreenManager::Update(float seconds)
{
    // While inactive nothing moves, the menu music's update included.
    if (!m_active)
    {
        return;
    }
    GFxMovieView* movie = m_view != nullptr ? m_view->GetMovie() : nullptr;
    if (movie != nullptr && m_input != nullptr)
    {
        ForwardMouseToMovie(*movie, *m_input);
    }
    if (Screen* screen = GetScreen(m_current))
    {
        screen->Update();
    }
    if (m_view != nullptr)
    {
        m_view->Advance(seconds);
    }
    m_music->Update();
}

void ScreenManager::Display()
{
    if (!m_active || m_view == nullptr)
    {
        return;
    }
    StateBlock* block = m_device != nullptr ? m_device->CaptureStateBlock() : nullptr;
    m_view->Display();
    if (block != nullptr)
    {
        m_device->ApplyStateBlock(block);
        m_device->ReleaseStateBlock(block);
    }
}

void ScreenManager::Activate()
{
    if (m_input != nullptr)
    {
        // Pair each call with Deactivate: a second Activate in a row would save the cursor 0 set
        // by the first, and the earlier cursor would be lost.
        m_savedCursor = m_input->GetCursor();
        m_input->SetCursor(0);
    }
    m_active = true;
}

void ScreenManager::Deactivate()
{
    m_active = false;
    if (m_input != nullptr)
    {
        m_input->SetCursor(m_savedCursor);
    }
}

void ScreenManager::OnButtonCommand(const char* command, const String& clip)
{
    // Lets button commands work before BuildScreens has made the handler. This one is not attached
    // to the movie, and BuildScreens later replaces it with one on the same signals.
    if (!m_handler)
    {
        m_handler = SharedPtr<ButtonEventHandler>(
            new ButtonEventHandler(&m_rolledOver, &m_rolledOut, &m_released, &m_pressed));
    }
    // A listener may destroy the screens, and the handler with them.
    const SharedPtr<ButtonEventHandler> handler = m_handler;
    handler->Callback(m_movie.Get(), command, clip.Text());
}

bool ScreenManager::IsButtonHeld(const String& clip) const
{
    return m_handler && m_handler->IsButtonHeld(clip);
}

void ScreenManager::SetOptionHighlight(const char* clip, MenuHighlightState state)
{
    const std::string path = "_root." + std::string(clip) + ".gotoAndStop";
    // State 3 sends "SetHighlighted"; a value outside 0 to 6 sends an empty label. Without a movie
    // view GetMovie supplies the null view, so the call needs no test.
    const char* label = state >= 0 && state <= 6 ? kHighlightLabels[state] : "";
    GetMovie()->InvokeText(path.c_str(), label);
}
