#pragma once
// What a tutorial lesson needs of its running match: the HUD's tutorial panel and popups, the two
// popup screens, the turn and state controls, the delayed calls, the routes to the next lesson and
// the posting of an opponent's scripted turn. The match fills it in.

#include "Core/Signal.h"
#include "Core/Vector.h"
#include "model/MatchTypes.h"

#include <cstdint>

class DelayedCallQueue;
class GameEventListener;
class MatchSession;
class PlayerProgress;
class String;

// One planned command of a scripted opponent turn; tiles are board tile indices. Build records
// leave to at 0.
struct ScriptedAction
{
    int32_t type;
    int32_t count;
    int32_t from;
    int32_t to;

    bool operator==(const ScriptedAction&) const = default;
};

// The record types an opponent turn may hold (the computer opponent's command numbers).
enum ScriptedActionType : int32_t
{
    kScriptedBuildBarrack = 0,
    kScriptedBuildCannon = 1,
    kScriptedBuildHarvester = 2,
    kScriptedBuildShells = 3,
    kScriptedBuildSoldiers = 4,
    kScriptedMoveSoldiers = 7,
    kScriptedUseShells = 8,
    kScriptedEndTurn = 10,
};

class TutorialHost
{
public:
    using ButtonSignal = SignalBase<const String&>;

    virtual ~TutorialHost() = default;

    virtual MatchSession* GetTutorialSession() const = 0;
    virtual int32_t GetLessonIndex() const = 0;
    virtual GameEventListener& GetListeners() = 0;
    virtual DelayedCallQueue& GetDelayedCalls() = 0;

    // The HUD's tutorial parts.
    virtual void SetTutorialPanelTexts(const String& task, const String& howToTitle, const String& howToSteps) = 0;
    virtual void SetTutorialPanelVisible(bool visible) = 0;
    virtual void PlayTutorialPanel() = 0;
    virtual void SetTutorialCompletedVisible(bool visible) = 0;
    // The banner with its words: a lesson done, or one of its tasks.
    virtual void PlayTutorialCompleted(const String& label) = 0;
    virtual void SetTaskResultText(const String& label, int32_t count, int32_t maximum) = 0;
    virtual void SetTaskResultVisible(bool visible) = 0;
    virtual void PlayTaskResult() = 0;
    virtual void RepeatTaskResult() = 0;
    virtual void ShowTutorialErrorPopup(bool fail) = 0;
    virtual void HideTutorialErrorPopup() = 0;
    virtual void SetTutorialFailText(const String& text) = 0;
    virtual ButtonSignal& GetHudReleased() = 0;

    // Pause the match under the information or the warning screen.
    virtual void OpenTutorialInfoScreen() = 0;
    virtual void OpenTutorialFailScreen() = 0;
    // The last lesson's way out: the trophies check over the match.
    virtual void OpenCheckingTrophiesScreen() = 0;
    // Greys the HUD's end-turn button while a lesson does not want the turn ended.
    virtual void SetEndTurnEnabled(bool enabled) = 0;

    virtual int32_t GetInteractionState() const = 0;
    virtual void RequestInteractionState(int32_t state) = 0;
    virtual void SetMatchState(MatchState state) = 0;
    // Ends the current player's turn as a command of this peer only.
    virtual void EndCurrentTurn() = 0;
    virtual void ReplayMap() = 0;
    virtual void PlayNextMap() = 0;

    // A one-off interface sound on the match's channel group; a menu sound by its number.
    virtual void PlayInterfaceSound(const char* name) = 0;
    virtual void PlayMenuSound(int32_t sound) = 0;

    // Plays the records, then ends the turn, as that player's commands on this peer only.
    virtual void PostScriptedTurn(uint32_t player, const Vector<ScriptedAction>& actions) = 0;

    // The save of the player's progress with a callback once written; false when refused.
    virtual bool SaveProgressThen(const SharedPtr<Delegate<void(uint8_t)>>& onWritten) = 0;
    // Null without a loaded progress.
    virtual PlayerProgress* GetPlayerProgress() const = 0;
};
