#pragma once
// The base of every tutorial lesson: it hears the match through the listener hooks, raises the six
// warnings, confirms the end of the learner's turn, plays the cues and completes the lesson.

#include "Core/Delegate.h"
#include "Core/SharedPtr.h"
#include "Core/Signal.h"
#include "Core/String.h"
#include "Core/Vector.h"
#include "progress/GameEventListener.h"

#include <cstdint>

class MatchSession;
class MatchView;
class TutorialHost;
struct ScriptedAction;

// Waits for the centre button of the HUD's error popup, then tells the match's listeners.
class CentreButtonWaiter
{
public:
    explicit CentreButtonWaiter(TutorialHost& host);
    ~CentreButtonWaiter();
    CentreButtonWaiter(const CentreButtonWaiter&) = delete;
    CentreButtonWaiter& operator=(const CentreButtonWaiter&) = delete;

    void Show(const String& label);
    void Stop();
    bool IsDone() const { return m_done; }

private:
    void OnButton(const String& button);
    // Plays the records as that player's turn, closed by "EndTurn"; nothing for the learner's turns.
    void PostScriptedTurn(int32_t player, const Vector<ScriptedAction>& actions);

    TutorialHost& m_host;
    SharedPtr<Delegate<void(const String&)>> m_listener;
    // The signal connected to, kept: the HUD the host answers with may change meanwhile.
    SignalBase<const String&>* m_signal = nullptr;
    bool m_done = true;
};

enum TutorialWarning : int32_t
{
    kWarningNone = 0,
    kWarningLoseTile = 1,
    kWarningEnemyCannon = 2,
    kWarningHarvestLoss = 3,
    kWarningBarrackOnCollapsible = 4,
    kWarningCannonOnCollapsible = 5,
    kWarningCarrierAttackFails = 6,
};

enum TutorialCue : int32_t
{
    kCueSubTask = 0,
    kCueMainTask = 1,
    kCueFailAlert = 2,
};

class TutorialTask : public GameEventListener
{
public:
    TutorialTask(MatchView* match, TutorialHost& host);
    ~TutorialTask() override;
    TutorialTask(const TutorialTask&) = delete;
    TutorialTask& operator=(const TutorialTask&) = delete;

    MatchView* GetMatch() const { return m_match; }

    // Listener hooks the task answers.
    void OnUnitsMoving(int32_t source, int32_t target, bool byCarrier) override;
    void OnShellFired(int32_t cannon, int32_t target) override;
    void OnCollapseCaused(int32_t collapsed, int32_t cause, uint32_t causeKind, int32_t currentPlayer) override;
    void OnTurnStarted(int32_t player) override;
    void OnCannonBuilt(int32_t tile) override;
    void OnGameOver(int32_t winner) override;
    void OnUnitsMoved(int32_t source, int32_t target, bool byCarrier) override;
    void OnShellImpact(int32_t cannon, int32_t target) override;
    void OnPowerHarvest(int32_t currentPlayer) override;
    void OnBarrackBuilt(int32_t tile) override;
    void OnMatchStarted() override;
    void OnTutorialPopupClosed(int32_t which) override;
    void OnTilePointed(int32_t tile) override;
    void OnEndTurnRequested() override;
    void OnHudButtonReleased(const String& button) override;
    void OnAutoHarvestStarting(int32_t player) override;
    void OnAutoHarvestDone(int32_t currentPlayer) override;

    // The lesson's operations. The checks (BarrackBuilt to CannonBuilt) answer 1 when the lesson is
    // active and the event matters to it, which lets the base raise the hook's warning.
    virtual void PopupClosed() {}
    virtual void ShowLessonInfo() = 0;
    virtual void TurnStarted(int32_t player) { (void)player; }
    virtual void MatchStarted() {}
    virtual void InfoClosed() {}
    virtual void EndTurnRequested() {}
    virtual void GameOver(int32_t winner) { (void)winner; }
    virtual void AutoHarvestStarting(int32_t player) { (void)player; }
    virtual int32_t UnitsMoving(int32_t source, int32_t target, bool byCarrier);
    virtual int32_t TilePointed(int32_t tile);
    virtual void ShellFired(int32_t cannon, int32_t target);
    virtual void CollapseCaused(int32_t collapsed, int32_t cause, uint32_t causeKind, int32_t currentPlayer);
    virtual int32_t BarrackBuilt(int32_t tile) = 0;
    virtual int32_t AutoHarvestDone(int32_t player) = 0;
    virtual int32_t PowerHarvest(int32_t player) = 0;
    virtual int32_t ShellImpact(int32_t cannon, int32_t target) = 0;
    virtual int32_t UnitsMoved(int32_t source, int32_t target, bool byCarrier) = 0;
    virtual int32_t CannonBuilt(int32_t tile) = 0;

    // What the lessons share.
    void ShowTask(const String& task, const String& howToTitle, const String& howToSteps);
    // The completed banner: the lesson done, or (CompleteStep) a task within it.
    void CompleteTask();
    void CompleteStep();
    void ShowTaskResult(const String& label, int32_t count, int32_t maximum);
    void ScheduleStep(float seconds, const String& key);
    void ShowStep();
    void SchedulePopup(float seconds, const String& label);
    void ShowPopup();
    void ShowWarning(int32_t warning);
    void ConfirmEndTurn();
    void PlayCue(int32_t cue);
    void CompleteLesson();
    void OnButton(const String& button);
    // Plays the records as that player's turn, closed by "EndTurn"; nothing for the learner's turns.
    void PostScriptedTurn(int32_t player, const Vector<ScriptedAction>& actions);

    struct Standing
    {
        bool localDefeated;
        bool opponentLeft;
    };
    Standing GetStanding() const;

    int32_t GetLocalPlayer() const { return m_localPlayer; }
    int32_t GetPendingWarning() const { return m_pendingWarning; }
    bool IsFinished() const { return m_finished; }
    bool IsEndTurnConfirmed() const { return m_endTurnConfirmed; }
    const String& GetStepKey() const { return m_stepKey; }
    CentreButtonWaiter& GetWaiter() { return *m_waiter; }

protected:
    TutorialHost& GetHost() const { return m_host; }
    MatchSession& GetSession() const;

private:
    void ShowCompleted(const char* label);
    void OnProgressSaved(uint8_t result);
    void StartNextLesson();
    // Shows the pending warning when it is one of the two kinds and the check answered 1; clears
    // a pending warning of those kinds either way.
    void ResolvePending(int32_t kindA, int32_t kindB, int32_t checkResult);

    MatchView* m_match;
    TutorialHost& m_host;
    SharedPtr<Delegate<void()>> m_showStepCall;
    SharedPtr<Delegate<void()>> m_showPopupCall;
    SharedPtr<Delegate<void()>> m_nextLessonCall;
    SharedPtr<Delegate<void(uint8_t)>> m_progressSaved;
    int32_t m_localPlayer = -1;
    String m_stepKey;
    String m_popupText;
    int32_t m_taskResultShown = 0;
    int32_t m_pendingWarning = kWarningNone;
    CentreButtonWaiter* m_waiter;
    bool m_endTurnConfirmed = false;
    bool m_finished = false;
};

// The label a warning (1-6) shows; empty for other numbers.
const char* GetTutorialWarningLabel(int32_t warning);
