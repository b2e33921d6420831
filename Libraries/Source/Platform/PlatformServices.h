#pragma once
// The local user as the platform services know them: the profile read at start-up, the user's
// folders, the display name and the language. Main thread only.

#include "Core/String.h"

#include <cstdint>

// Reads the profile, or makes one with a new random user id when there is none, and makes the
// user's folders. Works offline and never fails while some home folder can be written; when none
// can, FatalError 2000 naming the folders and the causes. A profile that cannot be read is moved
// aside ("profile.damaged") and a new one written; where no profile can be written, the run keeps its
// user id in memory and makes no data folder. Each of these says so in one line on standard error.
void StartPlatform();
// Forgets the started state (for shutdown and tests).
void StopPlatform();
bool IsPlatformReady();

uint64_t GetUserId();
// $XDG_CONFIG_HOME/vellmoor (settings and profile) and $XDG_DATA_HOME/vellmoor/<user id> (the
// user's cloud files, a folder that may not exist), without a closing "/".
const String& GetConfigFolder();
const String& GetUserDataFolder();
// The profile's display name (UTF-8); empty when it names none.
const String& GetProfileName();
// The login name of the user running the program (UTF-8); empty when the system knows none.
String GetLoginName();
// The profile's language, else LANG's (fr, de, es), else 1 English. 1 before StartPlatform.
int32_t GetPlatformLanguage();
