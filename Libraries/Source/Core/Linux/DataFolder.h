#pragma once
#include <string>

// The game's data: beside the program's bin folder in a build tree (../data), or where an install
// puts it (../share/vellmoor, as the installed bin/ and share/ sit under one prefix). Empty when
// neither is a folder.
std::string FindDataFolder();
// The same search from a given program folder, for tests.
std::string FindDataFolderFrom(const std::string& programFolder);
