/*
 * Maps the name of a HUD button to an action number, makes it the build menu's focussed action,
 * and plays the navigate sound if the menu accepts it while a local human is at turn. The two
 * listeners lead to the handlers here, which fetch the build menu from the session at each call.
 */
#include "match/BuildMenuFocus.h"

#include "Audio/SoundContainer.h"
#include "model/BuildMenu.h"
#include "model/MatchSession.h"
#include "model/Player.h"

#include <cstring>

BuildMenuFocus::BuildMenuFocus(MatchSession& session) : m_session(session)
{
    m_navigateSound = SharedPtr<SoundContainer>(
        new SoundContainer1D(FindSound1D(HashedName("interface_buildmenu_navigate")), false, 0));
    m_rolledOverListener = MakeDelegate(this, &BuildMenuFocus::OnButtonFocus);
    m_rolledOutListener = MakeDelegate(this, &BuildMenuFocus::OnButtonUnfocus);
}

BuildMenuFocus::~BuildMenuFocus() = default;

void BuildMenuFocus::OnButtonFocus(const String& button)
{
    // A name's position is its action number, so this order must match the build menu's numbering:
    // "btnAmmo" gives 2. An unlisted name keeps the present focus.
    static const char* const kButtons[] = {"btnSelfDestruct", "btnHarvester", "btnAmmo",
                                           "btnCannon",       "btnWalker",    "btnBarracks",
                                           "btnTaxi",         "btnMove",      "btnShoot"};
    BuildMenu& menu = m_session.GetBuildMenu();
    int32_t kind = menu.GetFocussedAction();
    for (int32_t i = 0; i < static_cast<int32_t>(sizeof(kButtons) / sizeof(kButtons[0])); ++i)
    {
        if (std::strcmp(button.Text(), kButtons[i]) == 0)
        {
            kind = i;
            break;
        }
    }
    if (!menu.SetFocussedAction(kind))
    {
        return;
    }
    const uint32_t current = m_session.GetCurrentPlayer();
    if (m_session.IsValidPlayerIndex(current) && m_session.GetPlayer(current)->IsLocalHuman())
    {
        PlaySound(m_navigateSound, false, 1.0f, 0.0f);
    }
}

void BuildMenuFocus::OnButtonUnfocus(const String& button)
{
    (void)button;
    m_session.GetBuildMenu().SetFocussedAction(BuildMenu::kNoAction);
}
