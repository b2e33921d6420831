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
    // The back key is not read until the save running at Enter has ended (clicks are), so a script
    // waiting for the screen presses it only once it counts.
    bool IsReadingInput() const override { return !m_waitingForSave; }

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

// Over a campaign match: the map's intro before play, the outro after a win and the campaign
// results page, one "btnContinue" through them; the last page leaves for the campaign, or for the
// credits after the last map.
class CampaignStoryScreen final : public MenuScreen
{
public:
    enum : int32_t
    {
        kPageIntro = 0,
        kPageOutro = 1,
        kPageResults = 2,
    };

    using MenuScreen::MenuScreen;
    void Enter() override;
    void Leave() override;
    void Update() override {}
    int32_t GetPage() const { return m_page; }

private:
    void ShowStoryText(int32_t map);
    void ShowStory(int32_t page);
    void ShowResults();
    void OnButtonReleased(const String& clip);

    int32_t m_page = kPageIntro;
};

// The faction word of a campaign map's story keys and frames ("Freemen", "Pirate", "Cartel",
// "Empire") and the map's number in its faction's arc, 1 to 6.
const char* CampaignStoryWord(int32_t map);
int32_t CampaignStoryNumber(int32_t map);
