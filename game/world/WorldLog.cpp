/*
 * Prints a message about missing content the first time it occurs and remembers its hash, so a
 * lookup that fails repeatedly does not flood the log.
 */
#include "world/WorldLog.h"

#include "Core/HashedName.h"
#include "Core/String.h"
#include "Platform/PlatformHelpers.h"

#include <unordered_set>

namespace
{
// Main thread only, like everything else in the match world.
std::unordered_set<uint64_t>& Logged()
{
    static std::unordered_set<uint64_t> logged;
    return logged;
}
} // namespace

void LogMissingOnce(const char* what, const char* name)
{
    String text(what);
    text.Append(" \"");
    text.Append(name);
    text.Append("\" is missing; skipped.\n");
    // The insert reports true only for a new hash.
    if (Logged().insert(HashText(text.Text())).second)
    {
        DebugPrint(text.Text());
    }
}

unsigned CountLoggedMissing()
{
    return static_cast<unsigned>(Logged().size());
}
