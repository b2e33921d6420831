#pragma once
// The game's one door to the interface movies: it owns the movie loader and renderer, the fonts,
// the string tables and the translator, and loads every movie. It is also the HUD bridge: game
// code stores values in its caches, and once a frame the changed ones reach the HUD movie.

#include "Core/HashMap.h"
#include "Core/ResourceEntry.h"
#include "Core/SharedPtr.h"
#include "Core/Signal.h"
#include "Core/String.h"
#include "Movie/GFxLoader.h"
#include "Movie/GFxMovieView.h"
#include "ui/ButtonEventHandler.h"
#include "ui/LocalisedText.h"
#include "ui/HudControl.h"
#include "ui/HudView.h"
#include "ui/UiTranslator.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

class Board;
class GameInput;
class GFxFontLib;
class MatchView;
class MatchSession;
class MovieRenderer;
class RenderDevice;
class ResourceScope;
struct DisplayInfo;

class UiSystem : public HudControl
{
public:
    using ButtonListener = SignalListener<const String&>;

    enum : uint32_t
    {
        kLanguageTableLanguages = 4,
        kTablesPerLanguage = 3,
        kMovieFlags = 32,
        kActionControlFlags = 10,
    };

    // Without a render device (headless runs, tests) there is no renderer: movies still load and
    // run, and draw nothing.
    UiSystem();
    explicit UiSystem(RenderDevice* device);
    virtual ~UiSystem();
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    // Sets up the movie kit once at start-up; false when the renderer or its configuration cannot
    // be made, and the system stays not ready. A missing font movie only leaves text without faces.
    bool Initialise(RenderDevice* device);
    bool IsReady() const { return m_ready; }
    // Physical display aspect × desktop height ÷ desktop width; 1.0 when the display is unknown.
    static float ComputePixelAspect(const DisplayInfo& display);
    float GetPixelAspect() const { return m_pixelAspect; }

    // "menu/menu" or "queueHUD\queueHUD" (either separator) gives Movies/<folder>/<file>.gfx.
    static String MoviePath(const String& name);
    // Never empty: a missing or unreadable movie is reported once, on the error stream, and gives
    // a view of no frames that takes every call and draws nothing.
    SharedPtr<GFxMovieView> LoadMovie(const String& name);
    void LoadHudMovie();
    bool IsHudMovieLoaded() const;
    GFxMovieDef* GetHudMovieDefinition() const { return m_hudDefinition.Get(); }
    // The match's HUD movie; null before the first match (and for a double).
    GFxMovieView* GetHudMovie() const { return m_hudView != nullptr ? m_hudView->GetMovie() : nullptr; }
    bool HasHudMovie() const { return m_hudView != nullptr; }

    // The four languages' three tables each, found by name in the scope; a table not found keeps
    // its place as an empty handle. Replaces the localised text and the translator; movies loaded
    // earlier keep theirs.
    void LoadStringTables(const ResourceScope* scope);
    const ResourceHandle& GetStringTable(uint32_t languageIndex, uint32_t table) const
    {
        return m_stringTables[languageIndex][table];
    }
    // Null until the string tables are loaded.
    UiTranslator* GetTranslatorAgain() const { return m_translator.Get(); }
    // A movie loaded before the string tables takes the translator for the texts it sets from now
    // on; false while there is none.
    bool GiveTranslator(GFxMovieView& view) const;

    MovieRenderer* GetRenderer() const { return m_renderer.get(); }
    GFxLoader& GetLoader() { return m_loader; }
    GFxFontLib* GetFontLibrary() const { return m_fontLibrary.Get(); }

    // The program's one localised text; without string tables every label reads empty.
    const LocalisedText& GetLocalisedText() const { return *m_localisedText; }
    // Replaces it as a whole, with a translator over it.
    void SetLocalisedText(const LocalisedText& text);

    // ---- HUD bridge: cached values, sent by UpdateHud ----
    static constexpr uint32_t kNoTile = 0xFFFFFFFFu;
    static constexpr uint32_t kMaxHudPlayers = 4;
    static constexpr uint32_t kActionItems = 10;
    static constexpr uint32_t kMaxSoldierLabels = 122;

    // What the HUD needs of the 3-D scene; null restores the null form.
    void SetHudScene(HudScene* scene) { m_scene = scene != nullptr ? scene : &NullHudScene::Instance(); }
    // Builds the HUD view for the match and sends its first state; nothing while not ready.
    void InitialiseHud(MatchView* match);
    // Sends every unsent or changed value once a frame; nothing while not ready.
    void UpdateHud(MatchView* match);
    // Forwards the pointer to the HUD (when given), advances it by the seconds and draws it.
    void UpdateHudMovie(GameInput* input, float seconds);
    HudView* GetHudView() const { return m_hudView.get(); }

    void SetCurrentPlayer(uint32_t player);
    uint32_t GetCurrentPlayer() const { return m_currentPlayer; }
    uint32_t GetLocalPlayer() const { return m_localPlayer; }

    void SetMoveIndicatorTile(uint32_t tile) override { m_moveCell.tile = tile; }
    void ClearMoveIndicatorTile() override { m_moveCell.tile = kNoTile; }
    uint32_t GetMoveIndicatorTile() const { return m_moveCell.tile; }
    void SetMoveIndicatorVisible(bool visible) override { m_moveCell.SetVisible(visible); }
    bool IsMoveIndicatorVisible() const { return m_moveCell.visible; }
    void SetMoveIndicatorType(int32_t type) override
    {
        m_moveCell.type = type;
        m_moveCell.typeSent = false;
    }
    int32_t GetMoveIndicatorType() const { return m_moveCell.type; }
    void SetMoveIndicatorNumUnits(int32_t units) override { m_moveCell.SetAmount(units); }
    int32_t GetMoveIndicatorNumUnits() const { return m_moveCell.amount; }

    void SetBuildWalkerIndicatorTile(uint32_t tile) { m_walkerCell.tile = tile; }
    void ClearBuildWalkerIndicatorTile() { m_walkerCell.tile = kNoTile; }
    void SetBuildWalkerIndicatorVisible(bool visible) { m_walkerCell.SetVisible(visible); }
    void SetBuildWalkerIndicatorAmount(int32_t amount) { m_walkerCell.SetAmount(amount); }
    void SetBuildAmmoIndicatorTile(uint32_t tile) { m_ammoCell.tile = tile; }
    void ClearBuildAmmoIndicatorTile() { m_ammoCell.tile = kNoTile; }
    void SetBuildAmmoIndicatorVisible(bool visible) { m_ammoCell.SetVisible(visible); }
    void SetBuildAmmoIndicatorAmount(int32_t amount) { m_ammoCell.SetAmount(amount); }
    // Tile, amount and visibility at once.
    void SetBuildWalkerIndicator(uint32_t tile, uint32_t amount, bool visible) override
    {
        SetBuildWalkerIndicatorTile(tile);
        SetBuildWalkerIndicatorAmount(static_cast<int32_t>(amount));
        SetBuildWalkerIndicatorVisible(visible);
    }
    void SetBuildAmmoIndicator(uint32_t tile, uint32_t amount, bool visible) override
    {
        SetBuildAmmoIndicatorTile(tile);
        SetBuildAmmoIndicatorAmount(static_cast<int32_t>(amount));
        SetBuildAmmoIndicatorVisible(visible);
    }
    uint32_t GetBuildWalkerAmount() const { return static_cast<uint32_t>(m_walkerCell.amount); }
    bool IsBuildWalkerVisible() const { return m_walkerCell.visible; }
    uint32_t GetBuildAmmoAmount() const { return static_cast<uint32_t>(m_ammoCell.amount); }
    bool IsBuildAmmoVisible() const { return m_ammoCell.visible; }
    bool HasIndicatorTiles() const
    {
        return m_moveCell.tile != kNoTile || m_walkerCell.tile != kNoTile || m_ammoCell.tile != kNoTile;
    }

    // A tile outside the current board's cells changes nothing (reported once).
    void SetTileInfoVisible(uint32_t tile, bool visible) override;
    void SetCannonInfoVisible(uint32_t tile, bool visible);
    void SetTileActiveSoldiers(uint32_t tile, uint32_t count) override;
    void SetTileTotalSoldiers(uint32_t tile, uint32_t count) override;
    void SetTileActiveShells(uint32_t tile, uint32_t count) override;
    void SetTileTotalShells(uint32_t tile, uint32_t count) override;
    // Sends "_root.StartHarvest" at once; the harvest label's position follows until it is placed.
    void StartHarvest(uint32_t tile);
    // 0 or false for a tile outside the cells.
    uint32_t GetTileActiveSoldiers(uint32_t tile) const;
    uint32_t GetTileTotalSoldiers(uint32_t tile) const;
    uint32_t GetTileActiveShells(uint32_t tile) const;
    uint32_t GetTileTotalShells(uint32_t tile) const;
    bool IsTileInfoVisible(uint32_t tile) const;
    uint32_t GetNumTileCells() const { return static_cast<uint32_t>(m_tileCells.size()); }

    // ---- HUD one-shot calls ----
    // The player is looked up in the match the HUD was built for.
    void ShowVictoryPopup(uint32_t player) override;
    void HideVictoryPopup() override;
    bool IsVictoryPopupShown() const { return m_victoryPopup; }
    // Reason 0 "Label_Eliminated", 1 "Label_Deserted", any other an empty line.
    void ShowEliminationPopup(uint32_t player, int32_t reason) override;
    void HideEliminationPopup() override;
    bool IsEliminationPopupShown() const { return m_eliminationPopup; }
    uint32_t GetEliminationPopupPlayer() const { return m_eliminationPopupPlayer; }
    const String& GetEliminationPopupLabel() const { return m_eliminationPopupLabel; }
    void SetEliminationBonus(uint32_t tiles, uint32_t credits, uint32_t carriers) override;
    // 0 tiles, 1 credits, 2 carriers.
    uint32_t GetEliminationBonus(uint32_t which) const { return m_bonus[which]; }
    uint32_t GetEliminationBonusCalls() const { return m_bonusCalls; }
    void RemovePlayerPanel(uint32_t player) override;
    bool IsPlayerPanelRemoved(uint32_t player) const { return (m_removedPanels >> (player & 31u)) & 1u; }
    // Empties the panel's name and title (a player who left).
    void ClearPlayerPanel(uint32_t player);
    void SetPlayerNameAndTitle(uint32_t player)
    {
        ++m_nameRefreshes;
        ClearPlayerPanel(player);
    }
    uint32_t GetNameRefreshes() const { return m_nameRefreshes; }
    void SetPlayerName(uint32_t player);
    void SetTurnIncome(int32_t income);
    int32_t GetTurnIncome() const { return m_turnIncome; }
    void SetTime(int32_t seconds);
    int32_t GetTime() const { return m_time; }
    void ShowTileAsFriend(uint32_t tile, bool isFriend) override;
    void ShowEndTurnDialog();
    void HideEndTurnDialog();
    void SetTileHeightIndicatorVisible(bool visible) override;
    bool IsTileHeightIndicatorVisible() const { return m_tileHeightIndicatorVisible; }
    void HideErrorDialog();
    void ShowPlayerLeftDialog(const WideString& name);
    void SetInterfaceVisibility(bool visible);
    void SetPaused(bool paused, bool keepActionFrame, bool tutorial);
    bool IsPaused() const { return m_paused; }
    // The level scene's delayed HUD value lands here and does nothing.
    void EmptyHook(int32_t value) { static_cast<void>(value); }
    // The move-amount buttons' frames, "NotSet" or "Unavailable"; both are shown.
    void SetMoveAmountButtons(const char* decrease, const char* increase) override;
    const String& GetDecreaseButton() const { return m_decreaseButton; }
    const String& GetIncreaseButton() const { return m_increaseButton; }
    void InvokeActionFrameUpdate();
    void RefreshEndTurnButton(bool available);
    void SetFrameRateVisible(bool visible);
    void SetFrameRateText(const String& text);

    // The HUD's button signals; listeners receive the button's clip name.
    ButtonSignal& GetRolledOverSignal() { return m_rolledOver; }
    ButtonSignal& GetRolledOutSignal() { return m_rolledOut; }
    ButtonSignal& GetReleasedSignal() { return m_released; }
    ButtonSignal& GetPressedSignal() { return m_pressed; }
    void ConnectRolledOver(const ButtonListener& listener) { m_rolledOver.Connect(listener); }
    void ConnectRolledOut(const ButtonListener& listener) { m_rolledOut.Connect(listener); }
    void ConnectReleased(const ButtonListener& listener) { m_released.Connect(listener); }
    void DisconnectRolledOver(const ButtonListener& listener) { m_rolledOver.Disconnect(listener); }
    void DisconnectRolledOut(const ButtonListener& listener) { m_rolledOut.Disconnect(listener); }
    void DisconnectReleased(const ButtonListener& listener) { m_released.Disconnect(listener); }
    // Called by the HUD movie when the pointer enters or leaves a button.
    void OnButtonRolledOver(const String& clip) { m_rolledOver.Emit(clip); }
    void OnButtonRolledOut(const String& clip) { m_rolledOut.Emit(clip); }
    bool IsHudButtonHeld(const char* clip) const;
    bool IsHudButtonHeld(const String& clip) const { return IsHudButtonHeld(clip.Text()); }

    // ---- Tutorial ----
    void InitTutorial();
    void SetTutorialPanelVisible(bool visible);
    void SetTutorialPanelTexts(const String& task, const String& howToTitle, const String& howToSteps);
    void PlayTutorialPanel();
    void SetTutorialCompletedVisible(bool visible);
    void PlayTutorialCompleted(const String& label);
    void SetTutorialInfoPopupVisible(bool visible);
    void ShowTutorialInfoPopupFrame(const String& label);
    void ShowTutorialErrorPopup(bool fail);
    void HideTutorialErrorPopup();
    void SetTutorialFailText(const String& text);
    void SetTutorialWarningText(const String& text);
    void SetTutorialButtonsVisible(bool visible);
    void SetTaskResultVisible(bool visible);
    void PlayTaskResult();
    void RepeatTaskResult();
    void SetTaskResultText(const String& label, int32_t count, int32_t maximum);
    void SetArrowVisibility(bool visible);
    void SetMenuArrowVisibility(bool visible);
    void PointArrowToTile(uint32_t tile);
    void PointArrowToBuildMenuItem(int32_t item);
    void SetArrowState(int32_t state);

protected:
    // The platform's hooks. This form makes no renderer, so Initialise fails and nothing draws.
    virtual std::unique_ptr<MovieRenderer> CreateRenderer(RenderDevice* device);
    // Installs the render configuration over the renderer on the loader.
    virtual bool CreateRenderConfig();
    // Every new view, before its first advance.
    virtual void OnMovieLoaded(GFxMovieView& view);
    // The match's HUD view over the HUD definition; doubles record instead.
    virtual std::unique_ptr<HudView> CreateHudView();
    virtual void GetBackBufferSize(int& width, int& height) const;
    // For a platform (or a double) that draws without this system's renderer.
    void MarkReady() { m_ready = true; }
    // The per-player caches zeroed and one fresh cell per tile (the HUD's fifth step).
    void ResetHudCaches(uint32_t tileCount);
    // The action frame's, the arrow's and the time's caches as a new view has them.
    void ResetShownCaches();

private:
    struct IndicatorCell
    {
        uint32_t tile = kNoTile;
        bool visible = false;
        bool visibleSent = false;
        int32_t amount = 0;
        bool amountSent = false;
        // The move indicator's only.
        int32_t type = 0;
        bool typeSent = false;

        void SetVisible(bool value)
        {
            visible = value;
            visibleSent = false;
        }
        void SetAmount(int32_t value)
        {
            amount = value;
            amountSent = false;
        }
    };

    struct TileHudCell
    {
        uint32_t index = 0;
        bool infoVisible = false;
        bool infoVisibleSent = true;
        bool cannonInfoVisible = false;
        bool cannonInfoVisibleSent = true;
        uint32_t activeSoldiers = 0;
        bool activeSoldiersSent = true;
        uint32_t totalSoldiers = 0;
        bool totalSoldiersSent = true;
        uint32_t activeShells = 0;
        bool activeShellsSent = true;
        uint32_t totalShells = 0;
        bool totalShellsSent = true;
        bool harvestPending = false;
    };

    struct PlayerCache
    {
        uint32_t credits = 0;
        uint32_t activeCarriers = 0;
        uint32_t carriers = 0;
    };

    GViewport MakeViewport() const;
    // A definition of no frames, for a movie that cannot be read.
    SharedPtr<GFxMovieDef> MakeEmptyDefinition(const std::string& path) const;

    // Calls on the HUD view; nothing without one.
    bool Call(const char* path, std::initializer_list<GFxValue> args, GFxValue* result = nullptr);
    void SetHudVariable(const char* path, const GFxValue& value);
    TileHudCell* FindCell(uint32_t tile);
    const TileHudCell* FindCell(uint32_t tile) const;
    MatchSession* GetSession() const;
    // The world point as a position in the HUD's visible frame.
    void ToHudPosition(const GRectF& frame, const Vector3& point, float& x, float& y) const;
    void PushIndicators();
    void PushTileCells();
    void PushTurnState(MatchView& match, MatchSession& session);
    void PushArrowPosition(MatchSession& session);
    void PushPositions(MatchSession& session);
    void PushPlayers(MatchSession& session);
    void PushActionFrame(MatchSession& session);
    void PushIndicatorPosition(const IndicatorCell& cell, const Board& board, const Vector3& offset,
                               const char* function);
    // False when the match has no such player.
    bool ShowPlayerPopup(const char* function, uint32_t player);
    void SetTutorialErrorTexts(const String& text, const char* button);

    GFxLoader m_loader;
    std::unique_ptr<MovieRenderer> m_renderer;
    SharedPtr<GFxMovieDef> m_hudDefinition;
    SharedPtr<GFxMovieDef> m_fontDefinition;
    SharedPtr<GFxFontLib> m_fontLibrary;
    std::unique_ptr<HudView> m_hudView;
    SharedPtr<ButtonEventHandler> m_hudHandler;
    SharedPtr<UiTranslator> m_translator;
    RenderDevice* m_device = nullptr;
    bool m_ready = false;
    float m_pixelAspect = 1.0f;
    ResourceHandle m_stringTables[kLanguageTableLanguages][kTablesPerLanguage];
    HudScene* m_scene = &NullHudScene::Instance();
    MatchView* m_match = nullptr;
    bool m_badTileReported = false;

    uint32_t m_currentPlayer = 0;
    bool m_currentPlayerSent = true;
    IndicatorCell m_moveCell;
    IndicatorCell m_walkerCell;
    IndicatorCell m_ammoCell;
    std::vector<TileHudCell> m_tileCells;
    Vector3 m_soldierInfoOffset;
    Vector3 m_cannonInfoOffset;
    Vector3 m_moveInfoOffset;
    bool m_actionFrameVisible = false;
    bool m_actionFrameActive = false;
    int32_t m_highlightedItem = 10;
    bool m_itemActivity[kActionItems] = {};
    int32_t m_selectedAction = 10;
    uint32_t m_localPlayer = 0;
    int32_t m_time = 0;
    int32_t m_turnIncome = 0;
    PlayerCache m_players[kMaxHudPlayers];
    bool m_paused = false;
    int32_t m_sourceTile = -1;
    bool m_arrowVisible = false;
    bool m_arrowAtTile = false;
    int32_t m_arrowState = 0;
    uint32_t m_arrowTile = 0;
    bool m_menuArrowVisible = false;
    int32_t m_arrowItem = 10;

    // What the match's actions last asked of the one-shot calls, kept for the headless runs.
    uint32_t m_nameRefreshes = 0;
    String m_decreaseButton;
    String m_increaseButton;
    bool m_eliminationPopup = false;
    uint32_t m_eliminationPopupPlayer = 0;
    String m_eliminationPopupLabel;
    bool m_victoryPopup = false;
    uint32_t m_bonus[3] = {};
    uint32_t m_bonusCalls = 0;
    uint32_t m_removedPanels = 0;
    bool m_tileHeightIndicatorVisible = true;
    SharedPtr<LocalisedText> m_localisedText;
    ButtonSignal m_rolledOver;
    ButtonSignal m_rolledOut;
    ButtonSignal m_released;
    ButtonSignal m_pressed;
};

// The platform form: movies draw through the render device, whose loss and reset the renderer
// follows on its own.
class UiSystemGl final : public UiSystem
{
public:
    explicit UiSystemGl(RenderDevice& device) : UiSystem(&device) {}

protected:
    std::unique_ptr<MovieRenderer> CreateRenderer(RenderDevice* device) override;
};
