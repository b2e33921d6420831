// The process-wide asynchronous file system. Nothing blocks: every request's callback runs on the
// main thread inside FileSystem::Update, which callers pump once per main-loop pass.
#pragma once

#include "Core/FileOperation.h"

#include <cstdint>

class FileRequestScheduler;
class FileReadWorker;

class FileSystem
{
public:
    static void Create();
    // Runs the callbacks of finished requests, then collects the device read that has finished.
    static void Update();
    static void Destroy();
    static bool Exists();

    static FileRequestScheduler& GetScheduler();
    static uint32_t GetSectorSize();
    // Device reads started since Create: the measure of how well the block cache works.
    static uint64_t GetDeviceReadCount();

    // The Check of a read request, just before its callback.
    static void ReadCompleted(const FileReadOperation& operation);
};

// Relative names resolve against the working directory (the game's data directory).
void OpenFileAsync(const char* name, const FileCallback& callback);
// Reads count bytes from the file's position into destination, which stays untouched and alive
// until the callback runs.
void ReadFileAsync(File* file, void* destination, uint32_t count, const FileCallback& callback);
// As ReadFileAsync, but a read that delivers fewer bytes than asked is handed to the callback
// (FileReadOperation::GetBytesRead) instead of ending the program: for files the user may damage.
void ReadFileAsyncAllowingShortReads(File* file, void* destination, uint32_t count, const FileCallback& callback);
void CloseFileAsync(File* file, const FileCallback& callback);
uint32_t GetFileSizeOrFail(File* file);
// The size of a file the user may damage (any size, 4 GiB or more too); false when the system
// cannot tell.
bool GetFileSize(File* file, uint64_t& size);
bool FileExists(const char* name);
