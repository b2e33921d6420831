/*
 * Runs saving and loading as two small state machines that a frame update drives forward. Save and
 * LoadPlayerProgress hand work to a storage back end, whose answer comes back through
 * OnSaveResult, OnLoadData or OnLoadFailed. Those callbacks only record the outcome and the dialog
 * it calls for; Update then shows the indicator or dialog, and OnDialogButton carries out the
 * player's choice. Both machines share m_enabled, and once it is false nothing here sets it again.
 * Update has to run every frame, because it polls the back ends and makes the timed changes of
 * state.
 */
#include "progress/SaveManager.h"

#include "Audio/SoundSystem.h"
#include "Core/ByteBuffer.h"
#include "Core/ByteReader.h"
#include "Core/Delegate.h"
#include "Core/Timer.h"
#include "Platform/PlatformServices.h"
#include "model/LevelRecords.h"
#include "online/CloudStorage.h"
#include "online/LocalDiskStorage.h"
#include "progress/SavedDataFiles.h"

#include <cstdio>

namespace
{
SaveManager* g_saveManager = nullptr;

// The indicator stays up at least this long, however fast the write was.
constexpr float kIndicatorSeconds = 1.5f;

// What "btnRight" does on a load dialog.
enum LoadRetry : int32_t
{
    kLoadRetrySaveFresh = 0,
    kLoadRetryLoadAgain = 1,
    // Handled by the default branch in OnDialogButton, which turns saving off.
    kLoadRetryGoOn = 2
};

// What "btnRight" does on a save dialog.
enum SaveRetry : int32_t
{
    kSaveRetrySaveAgain = 0,
    kSaveRetryGoOn = 1
};

// Without a loaded level list (a tool or test without the root package) the record holds no levels.
uint32_t LevelCount()
{
    return g_levelsInfo != nullptr ? static_cast<uint32_t>(GetLevels().Size()) : 0;
}
} // namespace

SaveManager* SaveManager::Instance()
{
    return g_saveManager;
}

void SaveManager::CreateInstance(SaveDialogs* dialogs, const GameSettings& settings)
{
    CreateInstance(dialogs, settings, OwnedPtr<SaveStorage>(new CloudStorage()),
                   OwnedPtr<SaveStorage>(new LocalDiskStorage()), OwnedPtr<Timer>(CreateTimer(true)));
}

// A second call while a manager exists changes nothing: the first manager keeps its back ends and
// settings.
void SaveManager::CreateInstance(SaveDialogs* dialogs, const GameSettings& settings,
                                 OwnedPtr<SaveStorage> cloud, OwnedPtr<SaveStorage> local,
                                 OwnedPtr<Timer> indicatorTimer)
{
    if (g_saveManager == nullptr)
    {
        g_saveManager =
            new SaveManager(dialogs, settings, std::move(cloud), std::move(local), std::move(indicatorTimer));
    }
}

void SaveManager::DestroyInstance()
{
    delete g_saveManager;
    // Cleared so that Instance answers null and a later CreateInstance builds a new manager.
    g_saveManager = nullptr;
}

SaveManager::SaveManager(SaveDialogs* dialogs, const GameSettings& settings, OwnedPtr<SaveStorage> cloud,
                         OwnedPtr<SaveStorage> local, OwnedPtr<Timer> indicatorTimer)
    : m_dialogs(dialogs), m_cloud(std::move(cloud)), m_local(std::move(local)),
      m_indicatorTimer(std::move(indicatorTimer)),
      m_buttonHandler(MakeDelegate(this, &SaveManager::OnDialogButton)), m_settings(settings),
      m_onSaveResult(MakeDelegate(this, &SaveManager::OnSaveResult)),
      m_onLoadData(MakeDelegate(this, &SaveManager::OnLoadData)),
      m_onLoadFailed(MakeDelegate(this, &SaveManager::OnLoadFailed))
{
    m_indicatorTimer->SetRunning(false);
    if (m_dialogs != nullptr)
    {
        m_dialogs->ConnectReleased(m_buttonHandler);
    }
    ApplySoundVolumes(m_settings);
}

SaveManager::~SaveManager()
{
    // The handler is bound to this object, so it has to leave the dialogs, which live longer,
    // before the manager is gone.
    if (m_dialogs != nullptr)
    {
        m_dialogs->DisconnectReleased(m_buttonHandler);
    }
}

void SaveManager::ApplySoundVolumes(const GameSettings& settings)
{
    ApplyUserSoundVolumes(settings.GetSoundVolume(), settings.GetMusicVolume(), settings.GetAmbienceVolume());
}

// The old record is released here, so a pointer taken earlier from GetPlayerProgress must be
// fetched again.
void SaveManager::ResetPlayerProgress()
{
    m_progress = OwnedPtr<PlayerProgress>(new PlayerProgress(LevelCount()));
}

// Needs a loaded progress, which both callers check first. The answer true means the write was
// handed over; whether it succeeded arrives through onWritten. The file carries the user id that
// OnLoadData passes when reading it back.
bool SaveManager::WriteProgress(const SharedPtr<Delegate<void(uint8_t)>>& onWritten)
{
    ByteBuffer payload;
    WriteProgressFile(*m_progress, GetUserId(), payload);
    m_cloud->Write(payload, onWritten);
    return true;
}

bool SaveManager::Save(int32_t operation)
{
    if (!m_enabled)
    {
        return false;
    }
    // Only the progress depends on a finished load; settings can be saved before it.
    if (operation == kSaveProgress && m_progress.Get() == nullptr)
    {
        return false;
    }
    if (m_saveState == kSaveFailed || m_saveState == kSaveDialogUp)
    {
        // The failed file keeps its dialog and its answer; this one follows.
        QueueSave(operation);
        return true;
    }
    m_pendingOperation = operation;
    // Set before the write is handed over, so a result delivered from inside the Write call is not
    // overwritten by these lines.
    m_saveDone = false;
    m_saveState = kSaveWritten;
    if (operation == kSaveProgress)
    {
        WriteProgress(m_onSaveResult);
    }
    else
    {
        ByteBuffer payload;
        WriteSettingsFile(m_settings, payload);
        m_local->Write(payload, m_onSaveResult);
    }
    return true;
}

// Keeps each waiting operation once. If the progress write failed and settings, settings and
// progress are then asked for, only one settings entry is queued.
void SaveManager::QueueSave(int32_t operation)
{
    // The retry of the failed file writes what is current.
    if (operation == m_pendingOperation)
    {
        return;
    }
    for (int32_t queued : m_queuedSaves)
    {
        if (queued == operation)
        {
            return;
        }
    }
    m_queuedSaves.PushBack(operation);
}

void SaveManager::RunQueuedSave()
{
    if (m_queuedSaves.Size() == 0)
    {
        return;
    }
    // Taken off the list before it runs, so it cannot run twice. One entry goes per successful
    // write; the next waits for that write's own success.
    const int32_t next = m_queuedSaves.At(0);
    m_queuedSaves.Erase(m_queuedSaves.begin());
    Save(next);
}

bool SaveManager::SavePlayerProgressThen(const SharedPtr<Delegate<void(uint8_t)>>& onWritten)
{
    // The state has to be idle because this write leaves it untouched: IsSaving stays false while
    // it runs, and its result never reaches OnSaveResult.
    if (!m_enabled || m_saveState != kSaveIdle || m_progress.Get() == nullptr)
    {
        return false;
    }
    return WriteProgress(onWritten);
}

void SaveManager::LoadPlayerProgress()
{
    // Set before the read starts, so an answer given from inside Read is not overwritten.
    m_loadState = kLoadReading;
    m_cloud->Read(m_onLoadData, m_onLoadFailed);
}

// "Remove saved data" writes afresh; the damaged file stays beside, as the other files do.
void SaveManager::KeepDamagedProgress()
{
    // Only a file reported as corrupt is moved; m_lastLoadError still holds the error that brought
    // the dialog up.
    if (m_lastLoadError != kLoadErrorCorrupt)
    {
        return;
    }
    String aside;
    if (m_cloud->SetDamagedFileAside(aside))
    {
        m_damagedProgressAside = aside;
        std::fprintf(stderr, "vellmoor: the damaged progress is kept as %s\n", aside.Text());
    }
    else
    {
        std::fprintf(stderr, "vellmoor: the damaged progress cannot be moved aside; it is written over\n");
    }
}

void SaveManager::OnLoadData(ByteReader* reader)
{
    // Read into a separate record, so a file that fails halfway never leaves m_progress partly
    // filled.
    OwnedPtr<PlayerProgress> loaded(new PlayerProgress(LevelCount()));
    if (!ReadProgressFile(*reader, GetUserId(), *loaded, &m_titleDropped))
    {
        // Another format, another user's file or a damaged record: as a corrupt file.
        OnLoadFailed(kLoadErrorCorrupt);
        return;
    }
    m_progress = std::move(loaded);
    m_loadState = kLoadIdle;
}

void SaveManager::OnLoadFailed(uint8_t error)
{
    m_lastLoadError = error;
    // Done before the error is looked at, so every failure leaves a usable record. The
    // missing-file case depends on it, since Save refuses to run without a progress.
    ResetPlayerProgress();
    switch (error)
    {
    case kLoadErrorCorrupt:
        m_loadDialog = kSaveDialogCorrupt;
        m_loadRetry = kLoadRetrySaveFresh;
        m_loadTwoButtons = true;
        break;
    case kLoadErrorMissing:
        // A first start: the fresh progress is written at once.
        m_loadState = kLoadIdle;
        // Returns without reaching kLoadFailed below, so a first start shows no load dialog.
        Save(kSaveProgress);
        return;
    case kLoadErrorDiskRead:
        m_loadDialog = kSaveDialogHddErrorReading;
        m_loadRetry = kLoadRetryLoadAgain;
        m_loadTwoButtons = true;
        break;
    case kLoadErrorCloudUnavailable:
        m_loadDialog = kSaveDialogDataUnavailable;
        m_loadRetry = kLoadRetryGoOn;
        m_loadTwoButtons = false;
        // Takes effect at once, before the player answers, so no save can start while the dialog
        // is up. With one button, the only answer is to go on.
        m_enabled = false;
        break;
    default:
        // Unknown and any code a back end may add: the load must still end in a dialog.
        m_loadDialog = kSaveDialogUnknownErrorReading;
        m_loadRetry = kLoadRetryLoadAgain;
        m_loadTwoButtons = true;
        break;
    }
    m_loadState = kLoadFailed;
}

void SaveManager::OnSaveResult(uint8_t result)
{
    switch (result)
    {
    case kSaveResultWritten:
        // The state is left alone: Update has to put the indicator up first and only then looks at
        // this flag.
        m_saveDone = true;
        return;
    case 1:
        m_saveDialog = kSaveDialogCorrupt;
        m_saveRetry = kSaveRetrySaveAgain;
        break;
    case kSaveResultNoDiskSpace:
        m_saveDialog = kSaveDialogNoDiskSpace;
        m_saveRetry = kSaveRetryGoOn;
        // Saving is off from this moment; the button later only closes the dialog and empties the
        // queue.
        m_enabled = false;
        break;
    case kSaveResultDiskWrite:
        m_saveDialog = kSaveDialogHddErrorWriting;
        m_saveRetry = kSaveRetrySaveAgain;
        break;
    case kSaveResultCloudWrite:
        m_saveDialog = kSaveDialogCannotWrite;
        m_saveRetry = kSaveRetryGoOn;
        m_enabled = false;
        break;
    default:
        // 4, and any code a back end may add: the save must still end, in a dialog.
        m_saveDialog = kSaveDialogUnknownErrorWriting;
        m_saveRetry = kSaveRetrySaveAgain;
        break;
    }
    m_saveState = kSaveFailed;
}

void SaveManager::Update(float)
{
    // 1.
    m_cloud->Poll();
    m_local->Poll();
    // 2.
    if (m_loadState == kLoadFailed)
    {
        if (m_dialogs != nullptr)
        {
            m_dialogs->ShowStorageError(m_loadDialog);
        }
        // Moves on at once, so the dialog is requested a single time and OnDialogButton starts to
        // accept the answer.
        m_loadState = kLoadDialogUp;
    }
    // 3.
    if (m_saveState == kSaveWritten)
    {
        if (m_dialogs != nullptr)
        {
            m_dialogs->ShowSaving();
        }
        m_indicatorTimer->SetTime(0.0f);
        m_indicatorTimer->SetRunning(true);
        m_saveState = kSaveIndicatorUp;
    }
    // 4. A save that waited behind a failed one follows once the retry has been written.
    if (m_saveState == kSaveIndicatorUp && m_saveDone)
    {
        // Set before the queued save runs, because Save moves the state on to kSaveWritten. Step 5
        // is then skipped, and the next frame shows the indicator again with its time back at 0.
        // With an empty queue the state stays here and step 5 follows directly.
        m_saveState = kSaveSucceeded;
        RunQueuedSave();
    }
    // 5.
    if (m_saveState == kSaveSucceeded)
    {
        m_indicatorTimer->Tick();
        // Strictly greater: a time of exactly 1.5 keeps the indicator for another frame.
        if (m_indicatorTimer->GetTime() > kIndicatorSeconds)
        {
            if (m_dialogs != nullptr)
            {
                m_dialogs->Hide();
            }
            m_indicatorTimer->SetRunning(false);
            m_saveState = kSaveIdle;
        }
    }
    // 6.
    if (m_saveState == kSaveFailed)
    {
        if (m_dialogs != nullptr)
        {
            m_dialogs->ShowStorageError(m_saveDialog);
        }
        // Until the answer comes, further calls to Save are queued instead of written.
        m_saveState = kSaveDialogUp;
    }
}

void SaveManager::OnDialogButton(const String& clip)
{
    const bool left = clip == "btnLeft";
    const bool right = clip == "btnRight";
    // 1.
    if (m_loadState == kLoadDialogUp)
    {
        // On a one-button dialog "btnLeft" is ignored and the dialog stays up.
        if (left && m_loadTwoButtons)
        {
            if (m_dialogs != nullptr)
            {
                m_dialogs->Hide();
            }
            m_enabled = false;
            m_loadState = kLoadIdle;
        }
        else if (right)
        {
            if (m_dialogs != nullptr)
            {
                m_dialogs->Hide();
            }
            switch (m_loadRetry)
            {
            case kLoadRetrySaveFresh:
                m_loadState = kLoadIdle;
                // Has to come before the save, which would otherwise write over the damaged file.
                // The record being saved is the fresh one made by OnLoadFailed.
                KeepDamagedProgress();
                Save(kSaveProgress);
                break;
            case kLoadRetryLoadAgain:
                LoadPlayerProgress();
                break;
            default:
                m_enabled = false;
                m_loadState = kLoadIdle;
                break;
            }
        }
    }
    // 2.
    if (m_saveState == kSaveDialogUp)
    {
        if (left)
        {
            if (m_dialogs != nullptr)
            {
                m_dialogs->Hide();
            }
            m_enabled = false;
            m_saveState = kSaveIdle;
            // Saving is now off, so waiting saves would be refused anyway; emptying the list
            // leaves nothing behind.
            m_queuedSaves.Resize(0);
        }
        else if (right)
        {
            if (m_dialogs != nullptr)
            {
                m_dialogs->Hide();
            }
            // Has to be idle before the retry: with the dialog state still set, Save would pass
            // the operation to QueueSave, which drops it as equal to the pending one, and nothing
            // would be written.
            m_saveState = kSaveIdle;
            if (m_saveRetry == kSaveRetrySaveAgain)
            {
                // Writes the data as it is now, not as it was when the first attempt failed.
                // Queued saves stay in the list until Update sees this one succeed.
                Save(m_pendingOperation);
            }
            else
            {
                m_enabled = false;
                m_queuedSaves.Resize(0);
            }
        }
    }
}
