#pragma once
// The two rating files of the user's cloud folder. "00001.bin" holds the local player's three
// ratings (21 bytes, board order). "00002.bin" holds the ranked result still to be reported: empty,
// or a player count N (2 … 4) and N 8-byte records best placed first, each a local flag byte and
// the player's rating for that board as it stood when the match was set up.

#include "Core/DataBlock.h"
#include "Core/String.h"
#include "Core/Vector.h"
#include "online/SkillRating.h"

#include <cstddef>
#include <cstdint>

constexpr uint32_t kSkillRatingsFileSize = 21;
constexpr uint32_t kPendingRecordSize = 8;

const String& GetSkillRatingsFileName();
const String& GetPendingRankingFileName();

// The three ratings from a payload's first 21 bytes; false for a shorter one.
bool ParseSkillRatingsFile(const uint8_t* data, size_t size, SkillRatings& ratings);

// Defaults when there is no file or it cannot be read now (the file is left alone). A damaged
// file, or one whose payload is too short, is kept aside as "00001.bin.damaged" and defaults are
// written in its place.
SkillRatings ReadCloudSkillRatings();
// False, said on standard error, when the file could not be written.
bool WriteCloudSkillRatings(const SkillRatings& ratings);
// Replaces one board's rating in the file, keeping the other two as the file holds them; saved gets
// the three written. False, the file left alone, when it cannot be read now or not be written.
bool UpdateCloudSkillRating(uint32_t board, const SkillRating& rating, SkillRatings& saved);

struct PendingRankingRecord
{
    bool local = false;
    SkillRating rating;
};

// The file's payload for 2 … 4 records; empty for any other count.
Vector<uint8_t> FormatPendingRanking(const Vector<PendingRankingRecord>& records);

// A pending result read: the ratings best placed first, the local player's position among them (the
// last flagged record; 0 when none is) and the board of their count.
struct PendingRanking
{
    Vector<SkillRating> ratings;
    uint32_t localPosition = 0;
    uint32_t board = 0;
};

// False for an empty payload, a count outside 2 … 4, a record past the end or a certainty above 100.
bool ParsePendingRanking(const uint8_t* data, size_t size, PendingRanking& pending);

// Writes the payload (empty clears the result); false, said on standard error, when it failed.
bool WritePendingRankingFile(const Vector<uint8_t>& payload);
