/*
 * Reads movie files from disk, keeps the states installed on a bag, and writes diagnostic lines.
 * Both lookups go through FindEntry, which climbs from a bag to its parents, while SetState
 * changes only the bag it is called on. WriteMovieLog uses the same lookup to choose its output.
 */
#include "Movie/GFxState.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>

bool GFxFileOpener::ReadFile(const char* path, size_t maxSize, std::vector<uint8_t>& bytes)
{
    std::string local(path);
    for (char& c : local)
    {
        if (c == '\\')
        {
            c = '/';
        }
    }
    std::FILE* file = std::fopen(local.c_str(), "rb");
    if (file == nullptr)
    {
        return false;
    }
    std::vector<uint8_t> read;
    // Sized once from the file's length, so a large movie is not copied as the buffer grows.
    struct stat status;
    if (fstat(fileno(file), &status) == 0 && status.st_size > 0 && static_cast<uint64_t>(status.st_size) <= maxSize)
    {
        read.reserve(static_cast<size_t>(status.st_size));
    }
    uint8_t buffer[65536];
    bool ok = true;
    for (;;)
    {
        const size_t count = std::fread(buffer, 1, sizeof buffer, file);
        // The bytes read so far never exceed maxSize, so the subtraction cannot wrap. With maxSize
        // 100000 and 65536 bytes read, 34464 remain, and a next chunk of 40000 fails.
        if (count > maxSize - read.size())
        {
            ok = false;
            break;
        }
        read.insert(read.end(), buffer, buffer + count);
        // A short chunk means the end or an error, and ferror tells which. A file of exactly 65536
        // bytes needs a second read that returns 0.
        if (count < sizeof buffer)
        {
            ok = std::ferror(file) == 0;
            break;
        }
    }
    std::fclose(file);
    if (ok)
    {
        bytes = std::move(read);
    }
    return ok;
}

void GFxStateBag::SetState(GFxStateKind kind, const SharedPtr<GFxState>& state)
{
    // Replacing in place keeps at most one entry per kind, which FindEntry relies on when it stops
    // at the first match.
    for (size_t index = 0; index < m_states.size(); ++index)
    {
        if (m_states[index].kind == kind)
        {
            if (state)
            {
                m_states[index].state = state;
            }
            else
            {
                m_states.erase(m_states.begin() + static_cast<std::ptrdiff_t>(index));
            }
            return;
        }
    }
    if (state)
    {
        m_states.push_back({kind, state});
    }
}

const GFxStateBag::Entry* GFxStateBag::FindEntry(GFxStateKind kind) const
{
    for (const Entry& entry : m_states)
    {
        if (entry.kind == kind)
        {
            return &entry;
        }
    }
    return m_parent ? m_parent->FindEntry(kind) : nullptr;
}

GFxState* GFxStateBag::GetState(GFxStateKind kind) const
{
    const Entry* entry = FindEntry(kind);
    return entry != nullptr ? entry->state.Get() : nullptr;
}

SharedPtr<GFxState> GFxStateBag::HoldState(GFxStateKind kind) const
{
    const Entry* entry = FindEntry(kind);
    return entry != nullptr ? entry->state : SharedPtr<GFxState>();
}

void WriteMovieLog(const GFxStateBag& bag, const std::string& line)
{
    std::string oneLine = line;
    for (char& c : oneLine)
    {
        if (c == '\n' || c == '\r')
        {
            c = ' ';
        }
    }
    // GetState gives null when no bag has a log, and the cast then gives null too.
    if (GFxLog* log = dynamic_cast<GFxLog*>(bag.GetState(GFxState_Log)))
    {
        log->LogMessage(oneLine.c_str());
        return;
    }
    std::fprintf(stderr, "%s\n", oneLine.c_str());
}
