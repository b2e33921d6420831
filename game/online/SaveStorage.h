#pragma once
// Stored-file back ends: the framing every stored file shares and the storage interface the save
// manager and the start-up settings read use. A stored file is payload + CRC-32 trailer, scrambled
// with the stored-file key; nothing else.

#include "Core/DataBlock.h"
#include "Core/Delegate.h"
#include "Core/SharedPtr.h"
#include "Core/String.h"

#include <cstdint>

class ByteBuffer;
class ByteReader;

// Read failures.
enum LoadError : uint8_t
{
    kLoadErrorUnknown = 0,
    kLoadErrorCorrupt = 1, // wrong size or checksum mismatch
    kLoadErrorMissing = 2,
    kLoadErrorDiskRead = 3, // the disk refused the read, or delivered fewer bytes than the file holds
    kLoadErrorCloudUnavailable = 4
};

// Write results.
enum SaveResult : uint8_t
{
    kSaveResultWritten = 0,
    kSaveResultNoDiskSpace = 2,
    kSaveResultDiskWrite = 3, // the local file or its folder could not be written, or free space not known
    kSaveResultCloudWrite = 5
};

using SaveResultCallback = SharedPtr<Delegate<void(uint8_t)>>;
using LoadDataCallback = SharedPtr<Delegate<void(ByteReader*)>>;
using LoadErrorCallback = SharedPtr<Delegate<void(uint8_t)>>;

class SaveStorage
{
public:
    virtual ~SaveStorage() = default;
    // Advances asynchronous work; the owner calls it once per frame.
    virtual void Poll() = 0;
    // onWritten receives one SaveResult.
    virtual void Write(const ByteBuffer& payload, const SaveResultCallback& onWritten) = 0;
    // Exactly one of the two is called per read. The reader handed to onData is valid only during
    // the call.
    virtual void Read(const LoadDataCallback& onData, const LoadErrorCallback& onFailed) = 0;
    // Moves the file that a read found unusable aside, beside it ("<name>.damaged", never over an
    // earlier one), so that the next write loses nothing; false when it stays where it is.
    virtual bool SetDamagedFileAside(String& movedTo) const = 0;
};

// Payload, trailer, scrambled.
DataBlock FrameStoredFile(const void* payload, uint32_t size);
// The payload of a stored file's bytes; false when they are shorter than the trailer or the checksum
// differs.
bool UnframeStoredFile(const void* bytes, uint32_t size, DataBlock& payload);
