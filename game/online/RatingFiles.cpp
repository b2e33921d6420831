/*
 * Converts ratings and pending ranked results to and from their payloads and stores them as cloud
 * files. Both kinds of write go through WriteRatingFile, which reports a failure on standard
 * error. Ratings are read through ReadSkillRatingsFile, whose result tells a caller whether
 * writing the file afterwards would destroy ratings that are merely unreadable at the moment.
 */
#include "online/RatingFiles.h"

#include "Core/ByteReader.h"
#include "Platform/Linux/StoredFiles.h"
#include "online/CloudStorage.h"

#include <cstdio>

namespace
{
bool WriteRatingFile(const String& name, const Vector<uint8_t>& payload)
{
    const uint8_t result = WriteCloudFile(name, payload.IsEmpty() ? nullptr : payload.Begin(),
                                          static_cast<uint32_t>(payload.Size()));
    if (result != kCloudWriteDone)
    {
        std::fprintf(stderr, "vellmoor: %s could not be written (%s)\n", name.Text(),
                     result == kCloudWriteNoQuota ? "no room on the disk" : "the disk refused it");
        return false;
    }
    return true;
}
} // namespace

const String& GetSkillRatingsFileName()
{
    static const String name("00001.bin");
    return name;
}

const String& GetPendingRankingFileName()
{
    static const String name("00002.bin");
    return name;
}

bool ParseSkillRatingsFile(const uint8_t* data, size_t size, SkillRatings& ratings)
{
    // Only a minimum: bytes after the first 21 are ignored.
    if (size < kSkillRatingsFileSize)
    {
        return false;
    }
    ByteReader reader(data, kSkillRatingsFileSize);
    return ratings.Read(reader);
}

namespace
{
// False when the disk refuses the read now: the ratings are then defaults and the file is left alone.
bool ReadSkillRatingsFile(SkillRatings& ratings)
{
    DataBlock payload;
    ratings = SkillRatings();
    switch (ReadCloudFile(GetSkillRatingsFileName(), payload))
    {
    // An empty result counts as success with default ratings, so UpdateCloudSkillRating may go on
    // to write.
    case kCloudReadEmpty: return true;
    case kCloudReadFailed:
        // A passing read error must not cost the player his ratings.
        std::fprintf(stderr, "vellmoor: %s cannot be read now; default ratings meanwhile\n",
                     GetSkillRatingsFileName().Text());
        return false;
    case kCloudReadDone:
        if (ParseSkillRatingsFile(payload.GetData(), payload.GetSize(), ratings))
        {
            return true;
        }
        // A payload that does not parse leaves the switch and is treated as damaged, like an
        // unlisted result.
        break;
    default: break;
    }
    String aside;
    // Moved before the defaults are written, as that write goes to the same name.
    const bool kept = SetDamagedFileAside(CloudFilePath(GetSkillRatingsFileName()).Text(), aside);
    std::fprintf(stderr, "vellmoor: %s is damaged%s%s; default ratings written\n", GetSkillRatingsFileName().Text(),
                 kept ? " and kept as " : "", kept ? aside.Text() : "");
    // Drops whatever a failed parse may have filled in.
    ratings = SkillRatings();
    WriteCloudSkillRatings(ratings);
    return true;
}
} // namespace

SkillRatings ReadCloudSkillRatings()
{
    SkillRatings ratings;
    // The result can be ignored here: on false the ratings are already the defaults.
    ReadSkillRatingsFile(ratings);
    return ratings;
}

bool UpdateCloudSkillRating(uint32_t board, const SkillRating& rating, SkillRatings& saved)
{
    SkillRatings ratings;
    if (!ReadSkillRatingsFile(ratings))
    {
        // Writing now would put defaults in place of the other two ratings.
        std::fprintf(stderr, "vellmoor: the new rating is not saved\n");
        return false;
    }
    ratings.Set(board, rating);
    if (!WriteCloudSkillRatings(ratings))
    {
        return false;
    }
    // Set only after the write succeeded, so on failure the caller's copy keeps its old values.
    saved = ratings;
    return true;
}

bool WriteCloudSkillRatings(const SkillRatings& ratings)
{
    Vector<uint8_t> payload;
    ratings.Write(payload);
    return WriteRatingFile(GetSkillRatingsFileName(), payload);
}

Vector<uint8_t> FormatPendingRanking(const Vector<PendingRankingRecord>& records)
{
    Vector<uint8_t> payload;
    if (records.Size() < 2 || records.Size() > 4)
    {
        return payload;
    }
    // One count byte, then a flag byte and a 7-byte rating per record: two records make 1 + 2 * 8
    // = 17 bytes.
    payload.PushBack(static_cast<uint8_t>(records.Size()));
    for (const PendingRankingRecord& record : records)
    {
        payload.PushBack(record.local ? 1 : 0);
        WriteSkillRating(record.rating, payload);
    }
    return payload;
}

bool ParsePendingRanking(const uint8_t* data, size_t size, PendingRanking& pending)
{
    // The size is tested first, so data is not touched for an empty payload.
    if (size < 1 || data[0] < 2 || data[0] > 4)
    {
        return false;
    }
    const uint32_t count = data[0];
    // A count of 3 needs at least 25 bytes; further bytes are ignored.
    if (size < 1 + static_cast<size_t>(count) * kPendingRecordSize)
    {
        return false;
    }
    // Filled separately and copied at the end, so a record that fails leaves pending unchanged.
    PendingRanking read;
    ByteReader reader(data + 1, size - 1);
    for (uint32_t k = 0; k < count; ++k)
    {
        uint8_t local = 0;
        SkillRating rating;
        if (!reader.ReadByte(local) || !rating.Read(reader) || rating.GetCertainty() > 100)
        {
            return false;
        }
        if (local != 0)
        {
            read.localPosition = k;
        }
        read.ratings.PushBack(rating);
    }
    // The board is not stored in the file; it follows from the number of players.
    read.board = PlayerCountToBoard(static_cast<int32_t>(count));
    pending = read;
    return true;
}

bool WritePendingRankingFile(const Vector<uint8_t>& payload)
{
    return WriteRatingFile(GetPendingRankingFileName(), payload);
}
