#pragma once
// "settings.dat" in the user's settings folder, read through the engine's asynchronous file system:
// each Poll issues the next step (open, read, close) and the steps complete inside
// FileSystem::Update; the close's completion delivers the result.

#include "Core/String.h"
#include "online/SaveStorage.h"

class File;
class FileOperation;

class LocalDiskStorage : public SaveStorage
{
public:
    // Only this size is a settings file: the 140-byte record and the trailer.
    static constexpr uint32_t kFileSize = 144;

    LocalDiskStorage();
    ~LocalDiskStorage() override;
    LocalDiskStorage(const LocalDiskStorage&) = delete;
    LocalDiskStorage& operator=(const LocalDiskStorage&) = delete;

    void Poll() override;
    // Calls back before it returns.
    void Write(const ByteBuffer& payload, const SaveResultCallback& onWritten) override;
    // A missing file is reported before Read returns; everything else after the close completes.
    // Destroying the storage during a read drops the read: no callback runs.
    void Read(const LoadDataCallback& onData, const LoadErrorCallback& onFailed) override;

    const String& GetPath() const { return m_path; }
    // "settings.dat.damaged".
    bool SetDamagedFileAside(String& movedTo) const override;

private:
    enum State
    {
        kIdle = 0,
        kOpenToIssue = 1,
        kReadToIssue = 2,
        kCloseToIssue = 3
    };

    class Relay;

    void OnOpened(FileOperation* operation);
    void OnRead(FileOperation* operation);
    void OnClosed(FileOperation* operation);
    void Deliver();

    int32_t m_state = kIdle;
    File* m_file = nullptr;
    LoadDataCallback m_onData;
    LoadErrorCallback m_onFailed;
    uint8_t* m_buffer = nullptr;
    uint32_t m_size = 0;
    // The failure found on the way; 0 when the bytes are to be checked at delivery.
    uint8_t m_failure = 0;
    String m_path;
    // The file system keeps these until a request completes, which may be after the storage is gone.
    SharedPtr<Relay> m_openDone;
    SharedPtr<Relay> m_readDone;
    SharedPtr<Relay> m_closeDone;
};
