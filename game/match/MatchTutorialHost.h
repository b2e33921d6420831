#pragma once
// The running match as its tutorial lesson sees it: the HUD's tutorial parts, the popup screens,
// the turn and match state, and the scripted opponent turns numbered for the computer's map.

#include "Core/Vector.h"
#include "ai/AiAction.h"
#include "progress/TutorialHost.h"

class MatchController;
class TileConnectivityMap;

// The computer's records of a scripted turn, closed by "EndTurn". A record whose tile has no
// number in the map is dropped (one log line each).
Vector<AiAction> NumberScriptedTurn(const MatchSession& session, const TileConnectivityMap* map,
                                    const Vector<ScriptedAction>& actions);

class MatchTutorialHost final : public TutorialHost
{
public:
    explicit MatchTutorialHost(MatchController& match) : m_match(match) {}

    MatchSession* GetTutorialSession() const override;
    int32_t GetLessonIndex() const override;
    GameEventListener& GetListeners() override;
    DelayedCallQueue& GetDelayedCalls() override;

    void SetTutorialPanelTexts(const String& task, const String& howToTitle, const String& howToSteps) override;
    void SetTutorialPanelVisible(bool visible) override;
    void PlayTutorialPanel() override;
    void SetTutorialCompletedVisible(bool visible) override;
    void PlayTutorialCompleted(const String& label) override;
    void SetTaskResultText(const String& label, int32_t count, int32_t maximum) override;
    void SetTaskResultVisible(bool visible) override;
    void PlayTaskResult() override;
    void RepeatTaskResult() override;
    void ShowTutorialErrorPopup(bool fail) override;
    void HideTutorialErrorPopup() override;
    void SetTutorialFailText(const String& text) override;
    ButtonSignal& GetHudReleased() override;

    void OpenTutorialInfoScreen() override;
    void OpenTutorialFailScreen() override;
    void OpenCheckingTrophiesScreen() override;
    void SetEndTurnEnabled(bool enabled) override;
    int32_t GetInteractionState() const override;
    void RequestInteractionState(int32_t state) override;
    void SetMatchState(MatchState state) override;
    void EndCurrentTurn() override;
    void ReplayMap() override;
    void PlayNextMap() override;
    void PlayInterfaceSound(const char* name) override;
    void PlayMenuSound(int32_t sound) override;
    void PostScriptedTurn(uint32_t player, const Vector<ScriptedAction>& actions) override;
    bool SaveProgressThen(const SharedPtr<Delegate<void(uint8_t)>>& onWritten) override;
    PlayerProgress* GetPlayerProgress() const override;

private:
    MatchController& m_match;
    // Without a HUD the released signal is one nobody emits.
    Signal<const String&> m_noHud;
};
