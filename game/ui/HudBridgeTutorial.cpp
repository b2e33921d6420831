// The HUD bridge's tutorial panels, pop-ups, task results and pointing arrow.

#include "ui/UiSystem.h"

#include "model/BuildMenu.h"
#include "model/Rules.h"
#include "model/StepTable.h"
#include "model/Tile.h"
#include "ui/HudBridgeValues.h"
#include "ui/PlayerTitles.h"

#include <cstdio>
#include <string>

using namespace HudBridge;

// ---- Tutorial ----

void UiSystem::InitTutorial()
{
    // Only this method and the arrow methods below test m_ready themselves; the panel and pop-up
    // setters hand their values straight to SetHudVariable and Call.
    if (m_ready)
    {
        Call("_root.InitTutorial", {});
    }
}

void UiSystem::SetTutorialPanelVisible(bool visible)
{
    SetHudVariable("_root.tutorialPanel._visible", Flag(visible));
}

void UiSystem::SetTutorialPanelTexts(const String& task, const String& howToTitle, const String& howToSteps)
{
    SetHudVariable("_root.tutorialPanel.contents.txtTask.text", GFxValue(task.Text()));
    SetHudVariable("_root.tutorialPanel.contents.txtHowToTitle.text", GFxValue(howToTitle.Text()));
    SetHudVariable("_root.tutorialPanel.contents.txtHowToSteps.text", GFxValue(howToSteps.Text()));
    // The how-to panel follows the title alone: with an empty title it is hidden even when
    // howToSteps has text.
    SetHudVariable("_root.tutorialPanel.contents.howToPanel._visible", Flag(!howToTitle.IsEmpty()));
}

void UiSystem::PlayTutorialPanel()
{
    // Jumps to the frame labelled "Start" and runs on from there. It does not touch _visible,
    // which SetTutorialPanelVisible sets separately.
    Call("_root.tutorialPanel.gotoAndPlay", {GFxValue("Start")});
}

void UiSystem::SetTutorialCompletedVisible(bool visible)
{
    SetHudVariable("_root.tutorialCompleted._visible", Flag(visible));
}

void UiSystem::PlayTutorialCompleted(const String& label)
{
    SetHudVariable("_root.tutorialCompleted.contents.txt.text", GFxValue(label.Text()));
    Call("_root.tutorialCompleted.gotoAndPlay", {GFxValue("Start")});
}

void UiSystem::SetTutorialInfoPopupVisible(bool visible)
{
    SetHudVariable("_root.tutorialInfoPopup._visible", Flag(visible));
}

void UiSystem::ShowTutorialInfoPopupFrame(const String& label)
{
    // The label is a frame name inside the pop-up and not text to show; gotoAndStop holds the clip
    // on that frame.
    Call("_root.tutorialInfoPopup.gotoAndStop", {GFxValue(label.Text())});
}

void UiSystem::ShowTutorialErrorPopup(bool fail)
{
    SetHudVariable("_root.tutorialErrorPopup._visible", Flag(true));
    // One clip serves both kinds of message, and the frame chosen here tells them apart. The
    // wording is set separately, through SetTutorialFailText or SetTutorialWarningText.
    Call("_root.tutorialErrorPopup.gotoAndStop", {GFxValue(fail ? "Fail" : "Warning")});
}

void UiSystem::HideTutorialErrorPopup()
{
    SetHudVariable("_root.tutorialErrorPopup._visible", Flag(false));
}

void UiSystem::SetTutorialErrorTexts(const String& text, const char* button)
{
    SetHudVariable("_root.tutorialErrorPopup.txt.text", GFxValue(text.Text()));
    // The button receives its label exactly as given; no lookup in the string tables happens on
    // this side.
    SetHudVariable("_root.tutorialErrorPopup.btnCenter.txt.text", GFxValue(button));
}

void UiSystem::SetTutorialFailText(const String& text)
{
    SetTutorialErrorTexts(text, "Label_FailPopupButtonText");
}

void UiSystem::SetTutorialWarningText(const String& text)
{
    SetTutorialErrorTexts(text, "Label_WarningPopupButtonText");
}

void UiSystem::SetTutorialButtonsVisible(bool visible)
{
    SetHudVariable("_root.tutorialButtons._visible", Flag(visible));
}

void UiSystem::SetTaskResultVisible(bool visible)
{
    SetHudVariable("_root.tutorialButtons.taskResult._visible", Flag(visible));
}

void UiSystem::PlayTaskResult()
{
    Call("_root.tutorialButtons.taskResult.gotoAndPlay", {GFxValue("Start")});
}

void UiSystem::RepeatTaskResult()
{
    // Enters the same clip as PlayTaskResult, but at a different frame label.
    Call("_root.tutorialButtons.taskResult.gotoAndPlay", {GFxValue("Repeat")});
}

void UiSystem::SetTaskResultText(const String& label, int32_t count, int32_t maximum)
{
    // The replacements name labels whose own text is the token to find. With count 2 and maximum
    // 5, the Replace_Count token becomes "2" first, then the Replace_Max token becomes "5".
    ReplacementList replacements;
    replacements.PushBack(LocalisedReplacement(String("Replace_Count"), ToWide(String(std::to_string(count).c_str()))));
    replacements.PushBack(LocalisedReplacement(String("Replace_Max"), ToWide(String(std::to_string(maximum).c_str()))));
    // The looked-up text is appended after a leading "$". GetText returns empty text for a label
    // the tables lack, so in that case "$" alone is sent.
    WideString text(u"$");
    text.Append(m_localisedText->GetText(label, replacements, LocalisedText::kCurrentLanguage).Text());
    SetHudVariable("_root.tutorialButtons.taskResult.contents.txt.text", Wide(text));
}

void UiSystem::SetArrowVisibility(bool visible)
{
    // The movie is called only on a change. A call made before m_ready returns without storing
    // anything, so the same request made again later still gets through.
    if (!m_ready || visible == m_arrowVisible)
    {
        return;
    }
    m_arrowVisible = visible;
    Call("_root.SetArrowVisibility", {Flag(visible)});
}

void UiSystem::SetMenuArrowVisibility(bool visible)
{
    // Compared with its own remembered flag, so this arrow and the one above show and hide
    // independently.
    if (!m_ready || visible == m_menuArrowVisible)
    {
        return;
    }
    m_menuArrowVisible = visible;
    Call("_root.SetMenuArrowVisibility", {Flag(visible)});
}

void UiSystem::PointArrowToTile(uint32_t tile)
{
    // Tile and menu item share one arrow, and m_arrowAtTile says which remembered target is the
    // live one. Pointing to tile 5, then item 2, then tile 5 again sends all three calls:
    // m_arrowTile is still 5 at the end, but m_arrowAtTile is false.
    if (!m_ready || (m_arrowAtTile && m_arrowTile == tile))
    {
        return;
    }
    m_arrowAtTile = true;
    m_arrowTile = tile;
    Call("_root.PointArrowToTile", {Number(tile)});
}

void UiSystem::PointArrowToBuildMenuItem(int32_t item)
{
    if (!m_ready || (!m_arrowAtTile && m_arrowItem == item))
    {
        return;
    }
    // Clearing this makes the remembered tile stale, so the next PointArrowToTile is sent even for
    // the same tile.
    m_arrowAtTile = false;
    m_arrowItem = item;
    Call("_root.PointArrowToBuildMenuItem", {Number(item)});
}

void UiSystem::SetArrowState(int32_t state)
{
    if (!m_ready || state == m_arrowState)
    {
        return;
    }
    m_arrowState = state;
    Call("_root.SetArrowState", {Number(state)});
}
