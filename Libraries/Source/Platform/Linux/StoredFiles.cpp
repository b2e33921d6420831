/*
 * Reads whole files into a buffer, replaces them in one step, makes folders and moves damaged
 * files out of the way. A write goes to a ".tmp" file beside the target, is flushed, and is then
 * renamed over it, so a cut-off write leaves the old content in place. Both that rename and the
 * one that sets a damaged file aside are followed by a flush of the containing folder. The one
 * piece of shared state is the observer, called synchronously as a write reaches each step.
 * Failures come back as results; nothing is printed here.
 */
#include "Platform/Linux/StoredFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace
{
StoredFileWriteObserver g_observer = nullptr;

void Reached(StoredFileWriteStep step)
{
    if (g_observer != nullptr)
    {
        g_observer(step);
    }
}

// A single write may take only part of the data, so the loop advances by what was taken and
// retries when a signal interrupts. Size 0 succeeds without a call.
bool WriteAll(int file, const uint8_t* data, uint32_t size)
{
    while (size > 0)
    {
        const ssize_t written = ::write(file, data, size);
        if (written < 0 && errno == EINTR)
        {
            continue;
        }
        if (written <= 0)
        {
            return false;
        }
        data += written;
        size -= static_cast<uint32_t>(written);
    }
    return true;
}

// "/a/b" gives "/a", "/b" gives "/", and a bare "b" gives ".", so the result can always be opened
// as a folder.
String FolderOf(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr)
    {
        return String(".");
    }
    if (slash == path)
    {
        return String("/");
    }
    return String::Substring(path, slash);
}

// A rename changes the folder's entries, not the file, so the folder needs its own fsync for the
// new name to survive a power loss.
bool FlushFolder(const char* path)
{
    const int folder = ::open(FolderOf(path).Text(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
    {
        return false;
    }
    const bool flushed = ::fsync(folder) == 0;
    ::close(folder);
    return flushed;
}
} // namespace

// On ShortRead or a failure midway, out keeps the bytes read so far; mode is set for any regular
// file, even one that is too large.
StoredFileRead ReadStoredFile(const char* path, uint32_t maxSize, ByteBuffer& out, uint32_t* mode)
{
    out.SetSize(0);
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before the
    // regular-file check can refuse it.
    const int file = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (file < 0)
    {
        return errno == ENOENT ? StoredFileRead::Missing : StoredFileRead::Failed;
    }
    struct stat status;
    StoredFileRead result = StoredFileRead::Read;
    const bool regular = ::fstat(file, &status) == 0 && S_ISREG(status.st_mode);
    if (regular && mode != nullptr)
    {
        *mode = static_cast<uint32_t>(status.st_mode & 07777);
    }
    if (!regular)
    {
        result = StoredFileRead::Failed;
    }
    else if (status.st_size > static_cast<off_t>(maxSize))
    {
        result = StoredFileRead::TooLarge;
    }
    else
    {
        const uint32_t size = static_cast<uint32_t>(status.st_size);
        out.Reserve(size);
        out.SetSize(size);
        uint32_t done = 0;
        while (done < size)
        {
            const ssize_t got = ::read(file, out.GetData() + done, size - done);
            if (got < 0 && errno == EINTR)
            {
                continue;
            }
            if (got < 0)
            {
                result = StoredFileRead::Failed;
                break;
            }
            // The file shrank after its size was taken.
            if (got == 0)
            {
                result = StoredFileRead::ShortRead;
                break;
            }
            done += static_cast<uint32_t>(got);
        }
        out.SetSize(done);
    }
    ::close(file);
    return result;
}

bool StoredFileExists(const char* path)
{
    struct stat status;
    return ::stat(path, &status) == 0;
}

StoredFileLookup LookUpStoredFile(const char* path)
{
    struct stat status;
    if (::stat(path, &status) == 0)
    {
        return StoredFileLookup::Found;
    }
    // ENOTDIR means a parent in the path is not a folder, so the file cannot exist either.
    return errno == ENOENT || errno == ENOTDIR ? StoredFileLookup::Missing : StoredFileLookup::Unreachable;
}

bool WriteStoredFile(const char* path, const void* data, uint32_t size)
{
    String temporary(path);
    temporary.Append(".tmp");
    // A link planted at the temporary name is not followed.
    const int file = ::open(temporary.Text(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file < 0)
    {
        return false;
    }
    Reached(StoredFileWriteStep::TemporaryCreated);
    bool written = WriteAll(file, static_cast<const uint8_t*>(data), size);
    if (written)
    {
        Reached(StoredFileWriteStep::TemporaryWritten);
        written = ::fsync(file) == 0;
    }
    // The close comes first in the expression so that it runs even after a failed write.
    written = ::close(file) == 0 && written;
    if (written)
    {
        Reached(StoredFileWriteStep::TemporaryFlushed);
        written = ::rename(temporary.Text(), path) == 0;
    }
    if (!written)
    {
        ::unlink(temporary.Text());
        return false;
    }
    Reached(StoredFileWriteStep::Renamed);
    // The new file is in place; a failed folder flush only leaves its permanence to the system.
    FlushFolder(path);
    Reached(StoredFileWriteStep::FolderFlushed);
    return true;
}

void SetStoredFileWriteObserver(StoredFileWriteObserver observer)
{
    g_observer = observer;
}

bool GetFreeBytes(const char* folder, uint64_t& bytes)
{
    struct statvfs status;
    if (::statvfs(folder, &status) != 0)
    {
        return false;
    }
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize.
    bytes = static_cast<uint64_t>(status.f_bavail) * static_cast<uint64_t>(status.f_frsize);
    return true;
}

bool MakePrivateFolders(const String& path, int* cause)
{
    String partial(String::kReserve, path.Length());
    // For "/a/b" this loop makes "/a" and the call after it makes "/a/b"; the leading slash is
    // skipped because partial is still empty. The mkdir results are ignored, since a folder may
    // already exist: the checks below decide.
    for (const char* c = path.Text(); *c != '\0'; ++c)
    {
        if (*c == '/' && !partial.IsEmpty())
        {
            ::mkdir(partial.Text(), 0700);
        }
        partial.AppendChar(*c);
    }
    ::mkdir(partial.Text(), 0700);
    struct stat status;
    int error = 0;
    if (::stat(path.Text(), &status) != 0)
    {
        error = errno;
    }
    else if (!S_ISDIR(status.st_mode))
    {
        error = ENOTDIR;
    }
    else if (::access(path.Text(), W_OK | X_OK) != 0)
    {
        error = errno;
    }
    if (cause != nullptr)
    {
        *cause = error;
    }
    return error == 0;
}

// Tries "x.damaged", then "x.damaged-2" up to "x.damaged-99", never replacing an earlier one. When
// all are taken or the move fails, movedTo is left empty.
bool SetDamagedFileAside(const char* path, String& movedTo)
{
    for (int number = 1; number <= 99; ++number)
    {
        movedTo = String(path);
        movedTo.Append(".damaged");
        if (number > 1)
        {
            char suffix[8];
            std::snprintf(suffix, sizeof(suffix), "-%d", number);
            movedTo.Append(suffix);
        }
        int moved = ::renameat2(AT_FDCWD, path, AT_FDCWD, movedTo.Text(), RENAME_NOREPLACE);
        struct stat status;
        if (moved != 0 && errno == EINVAL)
        {
            // A file system that cannot refuse to replace: looked at first instead.
            moved =
                ::lstat(movedTo.Text(), &status) == 0 ? (errno = EEXIST, -1) : ::rename(path, movedTo.Text());
        }
        if (moved == 0)
        {
            FlushFolder(path);
            return true;
        }
        // Only a taken name is worth another number; any other error would recur.
        if (errno != EEXIST)
        {
            break;
        }
    }
    movedTo = String();
    return false;
}
