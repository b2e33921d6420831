// Open files, the outcome of one file request, and the pending request that carries it to its
// callback inside FileSystem::Update.
#pragma once

#include "Core/Delegate.h"
#include "Core/SharedPtr.h"
#include "Core/String.h"

#include <cstdint>

class FileOperation;

using FileCallback = SharedPtr<Delegate<void(FileOperation*)>>;

class File
{
public:
    File(int handle, const String& name) : m_handle(handle), m_name(name) {}

    // Offset of the next byte a read delivers; moved only by reads.
    uint32_t GetPosition() const { return m_position; }
    void Advance(uint32_t count) { m_position += count; }
    int GetHandle() const { return m_handle; }
    // Kept so that a read error can say which file failed.
    const String& GetName() const { return m_name; }

private:
    uint32_t m_position = 0;
    int m_handle;
    String m_name;
};

class FileOperation
{
public:
    explicit FileOperation(File* file) : m_file(file) {}
    virtual ~FileOperation() = default;
    FileOperation(const FileOperation&) = delete;
    FileOperation& operator=(const FileOperation&) = delete;

    bool IsDone() const { return m_done; }
    void SetDone() { m_done = true; }
    // Null after a failed open and after a close.
    File* GetFile() const { return m_file; }
    void SetFile(File* file) { m_file = file; }

private:
    bool m_done = false;
    File* m_file;
};

class FileOpenOperation : public FileOperation
{
public:
    explicit FileOpenOperation(const String& name) : FileOperation(nullptr), m_name(name) {}
    const String& GetName() const { return m_name; }

private:
    String m_name;
};

class FileReadOperation : public FileOperation
{
public:
    FileReadOperation(File* file, void* destination, uint32_t count)
        : FileOperation(file), m_destination(static_cast<uint8_t*>(destination)), m_count(count)
    {
    }
    uint8_t* GetDestination() const { return m_destination; }
    uint32_t GetByteCount() const { return m_count; }
    uint32_t GetBytesRead() const { return m_bytesRead; }
    void SetBytesRead(uint32_t bytesRead) { m_bytesRead = bytesRead; }

private:
    uint8_t* m_destination;
    uint32_t m_count;
    uint32_t m_bytesRead = 0;
};

class FileCloseOperation : public FileOperation
{
public:
    FileCloseOperation() : FileOperation(nullptr) {}
};

class FileRequest
{
public:
    FileRequest(const FileCallback& callback, FileOperation* operation)
        : m_callback(callback), m_operation(operation)
    {
    }
    virtual ~FileRequest() { delete m_operation; }
    FileRequest(const FileRequest&) = delete;
    FileRequest& operator=(const FileRequest&) = delete;

    // When the operation is done: Check, run the callback, destroy the operation.
    virtual void Poll();
    virtual bool IsCompleted() const { return m_completed; }
    virtual void Delete() { delete this; }
    virtual void Check() {}

protected:
    FileOperation* GetOperation() const { return m_operation; }

private:
    FileCallback m_callback;
    bool m_completed = false;
    FileOperation* m_operation;
};

class FileReadRequest : public FileRequest
{
public:
    using FileRequest::FileRequest;
    void Check() override;
};
