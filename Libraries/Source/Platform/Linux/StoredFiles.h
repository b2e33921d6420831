#pragma once
// The user's stored files on POSIX.
// Provides: bounded whole-file reads; writes that go to a temporary file, are flushed to the disk,
// renamed over the old file and made lasting by a flush of the folder, so a write cut off after any
// step leaves the old file or the new one, whole; free space of a folder; private folders.
// Does not: lock a file against other processes, or write through symbolic links of its own making.
// Needs: POSIX.

#include "Core/ByteBuffer.h"
#include "Core/String.h"

#include <cstdint>

enum class StoredFileRead
{
    Read,
    Missing,
    TooLarge,  // larger than the reader allows: nothing was read
    ShortRead, // fewer bytes arrived than the file's size
    Failed     // no regular file, or the system refused the open or the read
};

// Replaces out with the file's bytes; mode, when given, receives the permission bits of the file read.
StoredFileRead ReadStoredFile(const char* path, uint32_t maxSize, ByteBuffer& out, uint32_t* mode = nullptr);
bool StoredFileExists(const char* path);
enum class StoredFileLookup
{
    Found,
    Missing,    // nothing at the path, or no folder on the way to it
    Unreachable // a folder on the way cannot be searched, or the system refused to say
};
StoredFileLookup LookUpStoredFile(const char* path);

// False when any step failed; the old file is then untouched.
bool WriteStoredFile(const char* path, const void* data, uint32_t size);

// The steps of a write, for tests that cut one off.
enum class StoredFileWriteStep
{
    TemporaryCreated = 1,
    TemporaryWritten,
    TemporaryFlushed,
    Renamed,
    FolderFlushed
};
using StoredFileWriteObserver = void (*)(StoredFileWriteStep step);
void SetStoredFileWriteObserver(StoredFileWriteObserver observer);

// Bytes available to this user on the folder's file system.
bool GetFreeBytes(const char* folder, uint64_t& bytes);

// Makes the folder and its missing parents, each new one readable by the user only. True when the
// folder exists afterwards and can be written; otherwise the cause (an errno value) goes to cause.
bool MakePrivateFolders(const String& path, int* cause = nullptr);

// Moves a damaged file (or whatever stands in its place) aside, beside it, as "<path>.damaged", else
// "<path>.damaged-2" up to "-99", never over an earlier one. False, with the file left where it is,
// when it cannot be moved; movedTo receives the new path.
bool SetDamagedFileAside(const char* path, String& movedTo);
