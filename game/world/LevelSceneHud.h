#pragma once
// What the level scene's overlay tells the HUD and the menu movie. The world may not reach the
// interface code, so the owner of the match fills this in; a match without an interface (headless,
// tests) uses NullLevelSceneHud.

#include "Core/String.h"
#include "Core/WideString.h"

#include <cstdint>

class LevelSceneHud
{
public:
    virtual ~LevelSceneHud() = default;

    // The HUD's turn timer, in whole seconds.
    virtual void SetTurnTime(int32_t seconds) = 0;
    // "_root.framerate._visible" (1 or 0) and "_root.framerate.txt.text" of the HUD movie.
    virtual void SetFrameRateVisible(bool visible) = 0;
    virtual void SetFrameRateText(const String& text) = 0;
    // Advances the HUD movie by the frame time and draws it, leaving the 3-D renderer's state as it
    // found it.
    virtual void UpdateHudMovie(float seconds) = 0;
    // The menu movie's dialog of kind 4 (no buttons, no busy sign) with the text, and its hiding.
    virtual void ShowNotificationDialog(const WideString& text) = 0;
    virtual void HideNotificationDialog() = 0;
};

class NullLevelSceneHud final : public LevelSceneHud
{
public:
    static NullLevelSceneHud& Instance()
    {
        static NullLevelSceneHud instance;
        return instance;
    }

    void SetTurnTime(int32_t) override {}
    void SetFrameRateVisible(bool) override {}
    void SetFrameRateText(const String&) override {}
    void UpdateHudMovie(float) override {}
    void ShowNotificationDialog(const WideString&) override {}
    void HideNotificationDialog() override {}
};
