#pragma once
// The game's one door to the interface movies: it owns the movie loader and renderer, the fonts,
// the string tables and the translator, and loads every movie. It is also the HUD bridge, whose
// values are only cached until the HUD is built.

#include "Core/HashMap.h"
#include "Core/ResourceEntry.h"
#include "Core/SharedPtr.h"
#include "Core/Signal.h"
#include "Core/String.h"
#include "Movie/GFxLoader.h"
#include "Movie/GFxMovieView.h"
#include "ui/ButtonEventHandler.h"
#include "ui/LocalisedText.h"
#include "ui/UiTranslator.h"

#include <cstdint>
#include <memory>

class GFxFontLib;
class MovieRenderer;
class RenderDevice;
class ResourceScope;
struct DisplayInfo;

class UiSystem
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
    GFxMovieView* GetHudMovie() const { return m_hudView.Get(); }
    bool HasHudMovie() const { return m_hudView.Get() != nullptr; }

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

    MovieRenderer* GetRenderer() const { return m_renderer.get(); }
    GFxLoader& GetLoader() { return m_loader; }
    GFxFontLib* GetFontLibrary() const { return m_fontLibrary.Get(); }

    // The program's one localised text; without string tables every label reads empty.
    const LocalisedText& GetLocalisedText() const { return *m_localisedText; }
    // Replaces it as a whole, with a translator over it.
    void SetLocalisedText(const LocalisedText& text);

    void SetTurnIncome(int32_t income) { m_turnIncome = income; }
    int32_t GetTurnIncome() const { return m_turnIncome; }
    void SetCurrentPlayer(uint32_t player) { m_currentPlayer = player; }
    uint32_t GetCurrentPlayer() const { return m_currentPlayer; }

    void SetTileActiveSoldiers(uint32_t tile, uint32_t count) { m_activeSoldiers.Insert(tile, count); }
    void SetTileActiveShells(uint32_t tile, uint32_t count) { m_activeShells.Insert(tile, count); }
    // 0 for a tile never reported.
    uint32_t GetTileActiveSoldiers(uint32_t tile) const;
    uint32_t GetTileActiveShells(uint32_t tile) const;

    // Sends the player's name and title to the HUD's player panel.
    void SetPlayerNameAndTitle(uint32_t player);
    uint32_t GetNameRefreshes() const { return m_nameRefreshes; }

    void SetPaused(bool paused, bool buildMenu, bool tutorial);
    bool IsPaused() const { return m_paused; }

    void ClearMoveIndicatorTile()
    {
        m_moveIndicator = false;
        m_moveIndicatorTile = kNoTile;
    }
    void ClearBuildWalkerIndicatorTile() { m_buildWalkerIndicator = false; }
    void ClearBuildAmmoIndicatorTile() { m_buildAmmoIndicator = false; }
    bool HasIndicatorTiles() const
    {
        return m_moveIndicator || m_buildWalkerIndicator || m_buildAmmoIndicator;
    }

    // The HUD's button signals; listeners receive the button's clip name.
    ButtonSignal& GetRolledOverSignal() { return m_rolledOver; }
    ButtonSignal& GetRolledOutSignal() { return m_rolledOut; }
    ButtonSignal& GetReleasedSignal() { return m_released; }
    ButtonSignal& GetPressedSignal() { return m_pressed; }
    void ConnectRolledOver(const ButtonListener& listener) { m_rolledOver.Connect(listener); }
    void ConnectRolledOut(const ButtonListener& listener) { m_rolledOut.Connect(listener); }
    void DisconnectRolledOver(const ButtonListener& listener) { m_rolledOver.Disconnect(listener); }
    void DisconnectRolledOut(const ButtonListener& listener) { m_rolledOut.Disconnect(listener); }
    // Called by the HUD movie when the pointer enters or leaves a button.
    void OnButtonRolledOver(const String& clip) { m_rolledOver.Emit(clip); }
    void OnButtonRolledOut(const String& clip) { m_rolledOut.Emit(clip); }

    static constexpr uint32_t kNoTile = 0xFFFFFFFFu;

    void SetTileTotalSoldiers(uint32_t tile, uint32_t count) { m_totalSoldiers.Insert(tile, count); }
    void SetTileTotalShells(uint32_t tile, uint32_t count) { m_totalShells.Insert(tile, count); }
    void SetTileInfoVisible(uint32_t tile, bool visible)
    {
        m_tileInfoVisible.Insert(tile, visible ? 1u : 0u);
    }
    // 0 for a tile never reported.
    uint32_t GetTileTotalSoldiers(uint32_t tile) const;
    uint32_t GetTileTotalShells(uint32_t tile) const;
    bool IsTileInfoVisible(uint32_t tile) const;
    void ShowTileAsFriend(uint32_t tile, bool isFriend) { m_friendTiles.Insert(tile, isFriend ? 1u : 0u); }

    // The move indicator: a panel at the target tile with the number of soldiers.
    void SetMoveIndicatorTile(uint32_t tile)
    {
        m_moveIndicator = true;
        m_moveIndicatorTile = tile;
    }
    uint32_t GetMoveIndicatorTile() const { return m_moveIndicatorTile; }
    void SetMoveIndicatorVisible(bool visible) { m_moveIndicatorVisible = visible; }
    bool IsMoveIndicatorVisible() const { return m_moveIndicatorVisible; }
    void SetMoveIndicatorType(int32_t type) { m_moveIndicatorType = type; }
    int32_t GetMoveIndicatorType() const { return m_moveIndicatorType; }
    void SetMoveIndicatorNumUnits(int32_t units) { m_moveIndicatorUnits = units; }
    int32_t GetMoveIndicatorNumUnits() const { return m_moveIndicatorUnits; }
    // The move-amount buttons' states sent to the HUD movie: "NotSet" or "Unavailable".
    void SetMoveAmountButtons(const char* decrease, const char* increase)
    {
        m_decreaseButton = String(decrease);
        m_increaseButton = String(increase);
    }
    const String& GetDecreaseButton() const { return m_decreaseButton; }
    const String& GetIncreaseButton() const { return m_increaseButton; }

    void SetBuildWalkerIndicator(uint32_t tile, uint32_t amount, bool visible)
    {
        m_buildWalkerIndicator = true;
        m_buildWalkerTile = tile;
        m_buildWalkerAmount = amount;
        m_buildWalkerVisible = visible;
    }
    void SetBuildAmmoIndicator(uint32_t tile, uint32_t amount, bool visible)
    {
        m_buildAmmoIndicator = true;
        m_buildAmmoTile = tile;
        m_buildAmmoAmount = amount;
        m_buildAmmoVisible = visible;
    }
    uint32_t GetBuildWalkerAmount() const { return m_buildWalkerAmount; }
    bool IsBuildWalkerVisible() const { return m_buildWalkerVisible; }
    uint32_t GetBuildAmmoAmount() const { return m_buildAmmoAmount; }
    bool IsBuildAmmoVisible() const { return m_buildAmmoVisible; }

    // reason 0 "Label_Eliminated", 1 "Label_Deserted".
    void ShowEliminationPopup(uint32_t player, int32_t reason)
    {
        m_eliminationPopup = true;
        m_eliminationPopupPlayer = player;
        m_eliminationPopupLabel = String(reason == 1 ? "Label_Deserted" : "Label_Eliminated");
    }
    void HideEliminationPopup() { m_eliminationPopup = false; }
    bool IsEliminationPopupShown() const { return m_eliminationPopup; }
    uint32_t GetEliminationPopupPlayer() const { return m_eliminationPopupPlayer; }
    const String& GetEliminationPopupLabel() const { return m_eliminationPopupLabel; }
    void ShowVictoryPopup(uint32_t player)
    {
        m_victoryPopup = true;
        m_victoryPopupPlayer = player;
    }
    void HideVictoryPopup() { m_victoryPopup = false; }
    bool IsVictoryPopupShown() const { return m_victoryPopup; }
    void SetEliminationBonus(uint32_t tiles, uint32_t credits, uint32_t carriers)
    {
        m_bonus[0] = tiles;
        m_bonus[1] = credits;
        m_bonus[2] = carriers;
        ++m_bonusCalls;
    }
    // 0 tiles, 1 credits, 2 carriers.
    uint32_t GetEliminationBonus(uint32_t which) const { return m_bonus[which]; }
    uint32_t GetEliminationBonusCalls() const { return m_bonusCalls; }
    void RemovePlayerPanel(uint32_t player) { m_removedPanels |= 1u << (player & 31u); }
    bool IsPlayerPanelRemoved(uint32_t player) const { return (m_removedPanels >> (player & 31u)) & 1u; }
    void SetTileHeightIndicatorVisible(bool visible) { m_tileHeightIndicatorVisible = visible; }
    bool IsTileHeightIndicatorVisible() const { return m_tileHeightIndicatorVisible; }

protected:
    // The platform's hooks. This form makes no renderer, so Initialise fails and nothing draws.
    virtual std::unique_ptr<MovieRenderer> CreateRenderer(RenderDevice* device);
    // Installs the render configuration over the renderer on the loader.
    virtual bool CreateRenderConfig();
    // Every new view, before its first advance.
    virtual void OnMovieLoaded(GFxMovieView& view);

private:
    GViewport MakeViewport() const;
    // A definition of no frames, for a movie that cannot be read.
    SharedPtr<GFxMovieDef> MakeEmptyDefinition(const std::string& path) const;

    GFxLoader m_loader;
    std::unique_ptr<MovieRenderer> m_renderer;
    SharedPtr<GFxMovieDef> m_hudDefinition;
    SharedPtr<GFxMovieDef> m_fontDefinition;
    SharedPtr<GFxFontLib> m_fontLibrary;
    SharedPtr<GFxMovieView> m_hudView;
    SharedPtr<UiTranslator> m_translator;
    RenderDevice* m_device = nullptr;
    bool m_ready = false;
    float m_pixelAspect = 1.0f;
    ResourceHandle m_stringTables[kLanguageTableLanguages][kTablesPerLanguage];

    int32_t m_turnIncome = 0;
    uint32_t m_currentPlayer = 0;
    HashMap<uint32_t, uint32_t> m_activeSoldiers;
    HashMap<uint32_t, uint32_t> m_activeShells;
    uint32_t m_nameRefreshes = 0;
    bool m_paused = false;
    bool m_moveIndicator = true;
    bool m_buildWalkerIndicator = true;
    bool m_buildAmmoIndicator = true;
    HashMap<uint32_t, uint32_t> m_totalSoldiers;
    HashMap<uint32_t, uint32_t> m_totalShells;
    HashMap<uint32_t, uint32_t> m_tileInfoVisible;
    HashMap<uint32_t, uint32_t> m_friendTiles;
    uint32_t m_moveIndicatorTile = kNoTile;
    bool m_moveIndicatorVisible = false;
    int32_t m_moveIndicatorType = 0;
    int32_t m_moveIndicatorUnits = 0;
    String m_decreaseButton;
    String m_increaseButton;
    uint32_t m_buildWalkerTile = kNoTile;
    uint32_t m_buildWalkerAmount = 0;
    bool m_buildWalkerVisible = false;
    uint32_t m_buildAmmoTile = kNoTile;
    uint32_t m_buildAmmoAmount = 0;
    bool m_buildAmmoVisible = false;
    bool m_eliminationPopup = false;
    uint32_t m_eliminationPopupPlayer = 0;
    String m_eliminationPopupLabel;
    bool m_victoryPopup = false;
    uint32_t m_victoryPopupPlayer = 0;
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
