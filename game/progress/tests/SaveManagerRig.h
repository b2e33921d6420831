#pragma once
// A save manager for one test over scripted back ends, a stepped clock and recorded dialogs; none
// exists outside it. The back ends answer as the real ones do: within Write and Read.

#include "Core/ByteBuffer.h"
#include "Core/ByteReader.h"
#include "Core/Signal.h"
#include "Core/Timer.h"
#include "online/SaveStorage.h"
#include "progress/GameSettings.h"
#include "progress/SaveManager.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace save_rig
{

using FileBytes = std::vector<uint8_t>;

// Writes answer the queued results in turn, then 0; reads answer the file, else the queued error.
class ScriptedStorage final : public SaveStorage
{
public:
    void Poll() override { ++polls; }
    void Write(const ByteBuffer& payload, const SaveResultCallback& onWritten) override
    {
        uint8_t result = kSaveResultWritten;
        if (!writeResults.empty())
        {
            result = writeResults.front();
            writeResults.pop_front();
        }
        if (result == kSaveResultWritten)
        {
            file = FileBytes(payload.GetData(), payload.GetData() + payload.GetSize());
            ++written;
        }
        onWritten->Invoke(result);
    }
    void Read(const LoadDataCallback& onData, const LoadErrorCallback& onFailed) override
    {
        ++reads;
        if (!readErrors.empty())
        {
            const uint8_t error = readErrors.front();
            readErrors.pop_front();
            onFailed->Invoke(error);
            return;
        }
        if (!file.has_value())
        {
            onFailed->Invoke(kLoadErrorMissing);
            return;
        }
        ByteReader reader(file->data(), file->size());
        onData->Invoke(&reader);
    }

    bool SetDamagedFileAside(String& movedTo) const override
    {
        if (!file.has_value() || refuseAside)
        {
            return false;
        }
        aside = file;
        file.reset();
        movedTo = String("auto.sav.damaged");
        return true;
    }

    // The file is kept aside in these (mutable: a const operation of the interface moves it).
    mutable std::optional<FileBytes> file;
    mutable std::optional<FileBytes> aside;
    bool refuseAside = false;
    std::deque<uint8_t> writeResults;
    std::deque<uint8_t> readErrors;
    int written = 0;
    int reads = 0;
    int polls = 0;
};

// Each Tick while running moves on by step seconds.
class SteppedTimer final : public Timer
{
public:
    explicit SteppedTimer(float step) : m_step(step) {}

protected:
    void RestartBaseline() override {}
    float Advance(float t) override { return t + m_step; }

private:
    float m_step;
};

class RecordingDialogs final : public SaveDialogs
{
public:
    void ShowSaving() override { log.push_back("saving"); }
    void ShowStorageError(int32_t kind) override { log.push_back("dialog " + std::to_string(kind)); }
    void Hide() override { log.push_back("hide"); }
    void ConnectReleased(const ButtonListener& listener) override { m_released.Connect(listener); }
    void DisconnectReleased(const ButtonListener& listener) override { m_released.Disconnect(listener); }
    void Release(const char* clip) { m_released.Emit(String(clip)); }

    std::vector<std::string> log;

private:
    Signal<const String&> m_released;
};

class ScopedSaveManager
{
public:
    // frameSeconds: what the indicator's clock moves on by each frame.
    explicit ScopedSaveManager(float frameSeconds = 0.25f)
        : cloud(new ScriptedStorage()), local(new ScriptedStorage())
    {
        SaveManager::CreateInstance(&dialogs, GameSettings(1280, 720), OwnedPtr<SaveStorage>(cloud),
                                    OwnedPtr<SaveStorage>(local),
                                    OwnedPtr<Timer>(new SteppedTimer(frameSeconds)));
    }
    ~ScopedSaveManager() { SaveManager::DestroyInstance(); }
    ScopedSaveManager(const ScopedSaveManager&) = delete;
    ScopedSaveManager& operator=(const ScopedSaveManager&) = delete;

    SaveManager& Manager() const { return *SaveManager::Instance(); }
    // A fresh progress without a load, for tests that only need a record.
    PlayerProgress& Progress() const
    {
        if (Manager().GetPlayerProgress() == nullptr)
        {
            Manager().ResetPlayerProgress();
        }
        return *Manager().GetPlayerProgress();
    }
    // Frames until the manager is idle, at most limit; how many ran.
    int UpdateUntilIdle(int limit = 100) const
    {
        int frames = 0;
        while (Manager().IsBusy() && frames < limit)
        {
            Manager().Update(0.0f);
            ++frames;
        }
        return frames;
    }

    // A write result nobody looks at.
    void Ignore(uint8_t) {}

    RecordingDialogs dialogs;
    ScriptedStorage* cloud;
    ScriptedStorage* local;
};

} // namespace save_rig
