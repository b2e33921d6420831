#pragma once
// The content check of the audio record: every wave and track it names is a built sound at the
// bank index it claims, every built sound is used, and every name the game looks up is there in
// the right list, and the music list gives every terrain its day and night ambience.

#include <string>
#include <vector>

enum class SoundListKind
{
    Sound1D,
    Sound3D,
    Music,
};

struct LookedUpName
{
    std::string name;
    SoundListKind kind = SoundListKind::Sound1D;
};

// The sounds of each bank in bank order (index = position).
struct BankContents
{
    std::vector<std::string> waves1D;
    std::vector<std::string> waves3D;
    std::vector<std::string> music;
};

// Reads the game's table of looked-up names: lines of the form {"name", SoundNameKind::Sound1D}.
bool ParseLookedUpNames(const std::string& text, std::vector<LookedUpName>& names, std::string& error);

// Every fault found, one a line; empty when the record is sound.
std::vector<std::string> CheckAudioRecord(const std::string& recordText, const BankContents& banks,
                                          const std::vector<LookedUpName>& names);
