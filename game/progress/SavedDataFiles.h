#pragma once
// The payloads of "auto.sav" and "settings.dat", before the stored-file framing:
//   auto.sav      i32 8, u64 id of the user who wrote it, the PlayerProgress property blob
//   settings.dat  the 140-byte GameSettings property blob

#include <cstdint>

class ByteBuffer;
class ByteReader;
class GameSettings;
class PlayerProgress;

constexpr int32_t kProgressFileFormat = 8;

void WriteProgressFile(const PlayerProgress& progress, uint64_t userId, ByteBuffer& buffer);
// Reads the whole payload into the record. False, with the record untouched, for another format
// number, another user (the low 32 bits of the ids differ), a malformed blob, trailing bytes, or a
// list longer than the record holds (25 titles, its levels, its campaign maps), refused before
// anything is allocated for it. A chosen title that is none of the 25 is dropped (no title chosen),
// said in titleDropped.
bool ReadProgressFile(ByteReader& reader, uint64_t userId, PlayerProgress& progress, bool* titleDropped = nullptr);

void WriteSettingsFile(const GameSettings& settings, ByteBuffer& buffer);
// False, with the record untouched, for anything but a well-formed 140-byte blob, and for a volume
// that is not a finite number. A volume outside 0..1 reads as the nearer end.
bool ReadSettingsFile(ByteReader& reader, GameSettings& settings);
