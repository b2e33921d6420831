#pragma once
// The campaign: four faction pages of six maps, which maps the collected points open and what each
// has yielded, and the start of a campaign match; a new player is first offered the tutorial.

#include "menus/MenuScreens.h"

#include "ui/ButtonEventHandler.h"

#include <cstdint>

// The map the last campaign match was started on from this screen, -1 before the first; it picks
// the page shown on the next visit.
int32_t GetLastStartedCampaignMap();
void SetLastStartedCampaignMap(int32_t map);

class CampaignScreen final : public MenuScreen
{
public:
    static constexpr int32_t kPages = 4;

    using MenuScreen::MenuScreen;
    void Enter() override;
    void Leave() override;
    void Update() override;

    void ShowFactionPage(int32_t page);
    int32_t GetPage() const { return m_page; }
    int32_t GetDialogState() const { return m_dialogState; }
    int32_t GetNewestUnlocked() const { return m_newestUnlocked; }
    bool IsWaitingForSave() const { return m_waitingForSave; }

private:
    void StartCampaignMap(int32_t map);
    void OfferTutorial();
    void OnButtonRolledOver(const String& clip);
    void OnButtonRolledOut(const String& clip);
    void OnButtonReleased(const String& clip);

    int32_t m_newestUnlocked = 0;
    bool m_waitingForSave = false;
    int32_t m_page = 0;
    MenuButton m_previous = MenuButton::MenuButtonFrom(String("_root.btnPrevious"), false, false, true);
    MenuButton m_next = MenuButton::MenuButtonFrom(String("_root.btnNext"), false, false, true);
    int32_t m_dialogState = 0;
};
