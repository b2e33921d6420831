#pragma once
// The global save manager: the player's progress ("auto.sav", in the user's data folder) and settings
// ("settings.dat"), the saving indicator while a save runs, a dialog for every storage failure with
// the player's choice to retry or to go on without saving, and the settings' sound volumes.
// Main thread only. Nothing is retried without the player's choice; a file that does not read stays
// on disk until the player answers its dialog.

#include "Core/OwnedPtr.h"
#include "Core/Signal.h"
#include "Core/String.h"
#include "Core/Vector.h"
#include "progress/GameSettings.h"
#include "progress/PlayerProgress.h"

#include <cstdint>

class ByteBuffer;
class ByteReader;
class SaveStorage;
class Timer;

// What the manager shows on the menu movie, filled in by the game. Answers arrive as the released
// clip names "btnLeft" and "btnRight".
class SaveDialogs
{
public:
    using ButtonListener = SignalListener<const String&>;

    virtual ~SaveDialogs() = default;
    // The busy dialog with "Label_Saving", no buttons.
    virtual void ShowSaving() = 0;
    // The storage dialog of that kind (0-7), with its buttons.
    virtual void ShowStorageError(int32_t kind) = 0;
    // Hides the busy dialog and any storage dialog.
    virtual void Hide() = 0;
    virtual void ConnectReleased(const ButtonListener& listener) = 0;
    virtual void DisconnectReleased(const ButtonListener& listener) = 0;
};

// The storage dialogs, by kind.
enum SaveDialogKind : int32_t
{
    kSaveDialogHddErrorReading = 0,
    kSaveDialogUnknownErrorReading = 1,
    kSaveDialogDataUnavailable = 2,
    kSaveDialogCorrupt = 3,
    kSaveDialogNoDiskSpace = 4,
    kSaveDialogHddErrorWriting = 5,
    kSaveDialogUnknownErrorWriting = 6,
    kSaveDialogCannotWrite = 7
};

class SaveManager
{
public:
    enum Operation : int32_t
    {
        kSaveProgress = 0,
        kSaveSettings = 1
    };

    // Null before CreateInstance and after DestroyInstance.
    static SaveManager* Instance();
    // With the settings read at start-up. dialogs may be null (nothing is shown) and must outlive the
    // manager.
    static void CreateInstance(SaveDialogs* dialogs, const GameSettings& settings);
    // The same over the given back ends of "auto.sav" and "settings.dat" and the indicator's stopwatch
    // (created stopped), which the manager owns.
    static void CreateInstance(SaveDialogs* dialogs, const GameSettings& settings,
                               OwnedPtr<SaveStorage> cloud, OwnedPtr<SaveStorage> local,
                               OwnedPtr<Timer> indicatorTimer);
    static void DestroyInstance();

    ~SaveManager();
    SaveManager(const SaveManager&) = delete;
    SaveManager& operator=(const SaveManager&) = delete;

    // Null until the first load has ended, whichever way.
    PlayerProgress* GetPlayerProgress() const { return m_progress.Get(); }
    // The manager's own copy; the settings screen edits it in place.
    GameSettings* GetSettings() { return &m_settings; }

    // A save, its indicator or its failure dialog is under way.
    bool IsSaving() const { return m_saveState != kSaveIdle; }
    // ... or a load or its dialog.
    bool IsBusy() const { return m_loadState != kLoadIdle || IsSaving(); }
    bool IsSavingEnabled() const { return m_enabled; }

    // Each answers whether saving is enabled. A save asked for while a failed one's dialog waits runs
    // after the player's answer to it. Without a loaded progress there is nothing to write.
    bool SavePlayerProgress() { return Save(kSaveProgress); }
    bool SaveSettings() { return Save(kSaveSettings); }
    // Writes "auto.sav" without the indicator and hands the write's result to onWritten instead of
    // the manager's own handling. Refused (false, nothing written, onWritten never called) while
    // saving is disabled, a save is under way or there is no progress.
    bool SavePlayerProgressThen(const SharedPtr<Delegate<void(uint8_t)>>& onWritten);
    // Starts reading "auto.sav"; IsBusy until it has ended and any dialog it brought is answered.
    void LoadPlayerProgress();
    // Saving stays off for the rest of the run: every later save is refused.
    void DisableSaving() { m_enabled = false; }
    // A fresh progress for the levels of the level list, in place of the current one.
    void ResetPlayerProgress();

    // The last load dropped a chosen title that is none of the 25.
    bool WasTitleDropped() const { return m_titleDropped; }
    // Where the damaged progress file was kept when the player removed it; empty when none was.
    const String& GetDamagedProgressAside() const { return m_damagedProgressAside; }

    // Once a frame.
    void Update(float seconds);

    // The Sound, Music and Ambience groups get the settings' volumes, each under the audio record's
    // cap for it.
    void ApplySoundVolumes(const GameSettings& settings);

    // The back ends' answers and the dialogs' buttons.
    void OnSaveResult(uint8_t result);
    void OnLoadData(ByteReader* reader);
    void OnLoadFailed(uint8_t error);
    void OnDialogButton(const String& clip);

private:
    enum SaveState : int32_t
    {
        kSaveIdle = 0,
        kSaveWritten = 1,     // the indicator is to be shown
        kSaveIndicatorUp = 2, // waiting for the write's success
        kSaveSucceeded = 3,   // waiting until the indicator has been up long enough
        kSaveFailed = 4,      // the failure dialog is to be shown
        kSaveDialogUp = 5     // waiting for the player's answer
    };
    enum LoadState : int32_t
    {
        kLoadIdle = 0,
        kLoadReading = 1,
        kLoadFailed = 2,
        kLoadDialogUp = 3
    };

    SaveManager(SaveDialogs* dialogs, const GameSettings& settings, OwnedPtr<SaveStorage> cloud,
                OwnedPtr<SaveStorage> local, OwnedPtr<Timer> indicatorTimer);

    bool Save(int32_t operation);
    void KeepDamagedProgress();
    bool WriteProgress(const SharedPtr<Delegate<void(uint8_t)>>& onWritten);
    void QueueSave(int32_t operation);
    void RunQueuedSave();

    SaveDialogs* m_dialogs;
    bool m_enabled = true;
    int32_t m_saveState = kSaveIdle;
    int32_t m_loadState = kLoadIdle;
    OwnedPtr<PlayerProgress> m_progress;
    OwnedPtr<SaveStorage> m_cloud;
    OwnedPtr<SaveStorage> m_local;
    int32_t m_lastLoadError = 0;
    int32_t m_loadDialog = 0;
    int32_t m_loadRetry = 0;
    bool m_loadTwoButtons = false;
    int32_t m_saveDialog = 0;
    int32_t m_saveRetry = 0;
    OwnedPtr<Timer> m_indicatorTimer;
    bool m_saveDone = false;
    SaveDialogs::ButtonListener m_buttonHandler;
    GameSettings m_settings;
    int32_t m_pendingOperation = kSaveProgress;
    // Saves asked for while a failed one waited for its answer, in the order asked, each once.
    Vector<int32_t> m_queuedSaves;
    bool m_titleDropped = false;
    String m_damagedProgressAside;
    SharedPtr<Delegate<void(uint8_t)>> m_onSaveResult;
    SharedPtr<Delegate<void(ByteReader*)>> m_onLoadData;
    SharedPtr<Delegate<void(uint8_t)>> m_onLoadFailed;
};
