#pragma once
// The user's cloud files: stored files in the user's data folder, one per name. "auto.sav" is the
// progress file the save manager keeps here; the ranking files use the two free functions.

#include "Core/String.h"
#include "online/SaveStorage.h"

// The largest cloud file read; anything larger is corrupt.
constexpr uint32_t kMaxCloudFileSize = 1u << 16;

enum CloudReadResult : uint8_t
{
    kCloudReadEmpty = 0,   // missing or empty
    kCloudReadCorrupt = 1, // too large or checksum mismatch
    kCloudReadDone = 2,
    kCloudReadFailed = 3 // the disk refused the read or delivered fewer bytes than the file holds
};

enum CloudWriteResult : uint8_t
{
    kCloudWriteDone = 0,
    kCloudWriteNoQuota = 1, // the free space is not known or too small: nothing was written
    kCloudWriteRefused = 2
};

// The file's place in the user's data folder.
String CloudFilePath(const String& name);
// Without a data folder nothing exists, every read fails (kCloudReadFailed) and every write is
// refused.
bool CloudFileExists(const String& name);
// out receives the payload on kCloudReadDone.
uint8_t ReadCloudFile(const String& name, DataBlock& out);
// A null data pointer with size 0 writes an empty payload.
uint8_t WriteCloudFile(const String& name, const uint8_t* data, uint32_t size);

class CloudStorage : public SaveStorage
{
public:
    CloudStorage();
    void Poll() override {}
    // Both call back before they return.
    void Write(const ByteBuffer& payload, const SaveResultCallback& onWritten) override;
    void Read(const LoadDataCallback& onData, const LoadErrorCallback& onFailed) override;
    // "auto.sav.damaged" in the user's data folder.
    bool SetDamagedFileAside(String& movedTo) const override;

private:
    String m_fileName;
};
