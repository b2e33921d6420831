/*
 * Lets a tutorial lesson run in a test with no interface behind it: what the lesson asks the host
 * to show, play or change becomes a line of text in a log, while its queries answer from public
 * fields the test can set. A test builds the host over a MatchSession and the lesson over the
 * host, drives the lesson, then compares the lines from Take with those it expects. The lesson's
 * own hooks write to the same log, so their order relative to the host calls can be checked too.
 * The host refers to the session and the lesson to the host, so each must outlive the one built on
 * it.
 */
#pragma once
// A recording stand-in for the match around a tutorial lesson, and a lesson whose checks answer
// what the test sets.

#include "Core/DelayedCallQueue.h"
#include "Core/Signal.h"
#include "Core/String.h"
#include "model/tests/ModelTestSupport.h"
#include "progress/GameEventListener.h"
#include "progress/PlayerProgress.h"
#include "progress/TutorialHost.h"
#include "progress/TutorialTask.h"

#include <string>
#include <vector>

namespace tutorial_test
{

class RecordingHost final : public TutorialHost
{
public:
    explicit RecordingHost(MatchSession& session) : m_session(session) {}

    MatchSession* GetTutorialSession() const override { return &m_session; }
    int32_t GetLessonIndex() const override { return lesson; }
    GameEventListener& GetListeners() override { return *listeners; }
    DelayedCallQueue& GetDelayedCalls() override { return calls; }

    void SetTutorialPanelTexts(const String& task, const String& title, const String& steps) override
    {
        // The three texts are joined by single spaces without quoting, so "a", "b c" and "d" are
        // logged as "panel texts a b c d".
        Log("panel texts " + Text(task) + " " + Text(title) + " " + Text(steps));
    }
    void SetTutorialPanelVisible(bool visible) override { Log("panel " + OnOff(visible)); }
    void PlayTutorialPanel() override { Log("play panel"); }
    void SetTutorialCompletedVisible(bool visible) override { Log("completed " + OnOff(visible)); }
    void PlayTutorialCompleted(const String& label) override { Log(std::string("play completed ") + label.Text()); }
    void SetTaskResultText(const String& label, int32_t count, int32_t maximum) override
    {
        Log("result " + Text(label) + " " + std::to_string(count) + "/" + std::to_string(maximum));
    }
    void SetTaskResultVisible(bool visible) override { Log("result " + OnOff(visible)); }
    void PlayTaskResult() override { Log("play result"); }
    void RepeatTaskResult() override { Log("repeat result"); }
    void ShowTutorialErrorPopup(bool fail) override { Log(fail ? "error popup Fail" : "error popup Warning"); }
    void HideTutorialErrorPopup() override { Log("hide error popup"); }
    void SetTutorialFailText(const String& text) override { Log("fail text " + Text(text)); }
    ButtonSignal& GetHudReleased() override { return released; }
    // The text is read from the session at the moment of the call, so the lesson must have set it
    // before opening the screen; later changes do not alter the logged line.
    void OpenTutorialInfoScreen() override { Log("info screen " + Text(m_session.GetTutorialInfoText())); }
    void OpenTutorialFailScreen() override { Log("fail screen " + Text(m_session.GetWarningText())); }
    void OpenCheckingTrophiesScreen() override { Log("trophies screen"); }
    void SetEndTurnEnabled(bool enabled) override { Log("end turn " + OnOff(enabled)); }
    int32_t GetInteractionState() const override { return interaction; }
    void RequestInteractionState(int32_t state) override
    {
        // The request takes effect at once, so a lesson that reads the state back in the same step
        // sees the new value. A request for the current state is still logged.
        interaction = state;
        Log("interaction " + std::to_string(state));
    }
    void SetMatchState(MatchState state) override { Log("match state " + std::to_string(state)); }
    // Differs from the "end turn on" and "end turn off" lines of SetEndTurnEnabled only by its
    // ending, so tests should compare whole lines.
    void EndCurrentTurn() override { Log("end turn"); }
    void ReplayMap() override { Log("replay"); }
    void PlayNextMap() override { Log("next lesson"); }
    void PlayInterfaceSound(const char* name) override { Log(std::string("sound ") + name); }
    void PlayMenuSound(int32_t sound) override { Log("menu sound " + std::to_string(sound)); }
    void PostScriptedTurn(uint32_t player, const Vector<ScriptedAction>& actions) override
    {
        Log("turn of " + std::to_string(player) + " with " + std::to_string(actions.Size()));
        // Replaces the actions of the previous turn; the log keeps just the player and the action
        // count of earlier ones.
        lastTurn.assign(actions.begin(), actions.end());
    }
    // The callback is stored, not called: the test invokes pendingSave itself when the write
    // should count as finished, and so can look at the lesson in between. A refused save returns
    // false and leaves an earlier pendingSave in place; an accepted one replaces it.
    bool SaveProgressThen(const SharedPtr<Delegate<void(uint8_t)>>& onWritten) override
    {
        Log(saveRefused ? "save refused" : "save");
        if (saveRefused)
        {
            return false;
        }
        pendingSave = onWritten;
        return true;
    }
    // The interface wants a mutable pointer from a const method, where the member counts as const.
    // The cast is valid as long as the host object itself is not declared const.
    PlayerProgress* GetPlayerProgress() const override { return const_cast<PlayerProgress*>(&progress); }

    // The log since the last call.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        // The swap empties the log, so the next call returns just the lines written after this
        // one.
        taken.swap(log);
        return taken;
    }

    static std::string Text(const String& text) { return std::string(text.Text()); }

    Signal<const String&> released;
    DelayedCallQueue calls;
    // GetListeners dereferences this pointer, so it starts at the shared null listener; a test
    // that replaces it must supply an object that stays alive while the lesson runs.
    GameEventListener* listeners = &NullGameEventListener::Instance();
    PlayerProgress progress;
    SharedPtr<Delegate<void(uint8_t)>> pendingSave;
    std::vector<std::string> log;
    std::vector<ScriptedAction> lastTurn;
    int32_t lesson = 0;
    int32_t interaction = 0;
    bool saveRefused = false;

private:
    static std::string OnOff(bool on) { return on ? "on" : "off"; }
    void Log(const std::string& line) { log.push_back(line); }

    MatchSession& m_session;
};

// Checks answer `answer` (1 lets the base raise the hook's warning).
class TestLesson final : public TutorialTask
{
public:
    // The host is also kept under its concrete type, because the hooks below need the log, which
    // the TutorialHost interface does not offer.
    explicit TestLesson(RecordingHost& host) : TutorialTask(nullptr, host), m_host(host) {}

    void ShowLessonInfo() override { m_host.log.push_back("lesson info"); }
    void InfoClosed() override { m_host.log.push_back("info closed"); }
    void PopupClosed() override { m_host.log.push_back("popup closed"); }
    int32_t BarrackBuilt(int32_t) override { return answer; }
    int32_t AutoHarvestDone(int32_t) override { return answer; }
    int32_t PowerHarvest(int32_t) override { return answer; }
    int32_t ShellImpact(int32_t, int32_t) override { return answer; }
    int32_t UnitsMoved(int32_t, int32_t, bool) override { return answer; }
    int32_t CannonBuilt(int32_t) override { return answer; }

    // Shared by all the checks, which ignore their arguments, so set it before triggering the
    // event under test.
    int32_t answer = 1;

private:
    RecordingHost& m_host;
};

} // namespace tutorial_test
