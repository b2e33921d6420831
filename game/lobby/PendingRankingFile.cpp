/*
 * Keeps a provisional result in a cloud file so that a ranked match cut short can still change the
 * ratings. Write and Clear store the file and set the state to 2, and Exists stays false until
 * Acknowledge returns it to 0. Read turns the stored records into new ratings but leaves the file
 * as it is, so clearing it is up to the caller.
 */
#include "lobby/PendingRankingFile.h"

#include "Core/DataBlock.h"
#include "model/Player.h"
#include "online/CloudStorage.h"
#include "online/RatingFiles.h"

namespace
{
PendingRankingRecord RecordOf(const Player& player, uint32_t board, bool local)
{
    PendingRankingRecord record;
    record.local = local;
    record.rating = player.HasSkillRatings() ? player.GetSkillRatings().Get(board) : SkillRating();
    return record;
}
} // namespace

void PendingRankingFile::Acknowledge()
{
    if (m_state == 1 || m_state == 2)
    {
        m_state = 0;
    }
}

void PendingRankingFile::Write(const Player& local, const Vector<Player*>& players)
{
    const uint32_t count = static_cast<uint32_t>(players.Size());
    if (count < 2 || count > 4)
    {
        return;
    }
    const uint32_t board = PlayerCountToBoard(static_cast<int32_t>(count));
    Vector<PendingRankingRecord> records;
    // The order of the records is the standing. With A local, B in play and C eliminated, the
    // passes store B, A, C: A comes second even if he leads the match.
    for (const Player* player : players)
    {
        if (!player->IsEliminated() && player->GetIndex() != local.GetIndex())
        {
            records.PushBack(RecordOf(*player, board, false));
        }
    }
    records.PushBack(RecordOf(local, board, true));
    for (const Player* player : players)
    {
        if (player->IsEliminated() && player->GetIndex() != local.GetIndex())
        {
            records.PushBack(RecordOf(*player, board, false));
        }
    }
    WritePendingRankingFile(FormatPendingRanking(records));
    m_state = 2;
}

void PendingRankingFile::Clear()
{
    WritePendingRankingFile(Vector<uint8_t>());
    m_state = 2;
}

bool PendingRankingFile::Exists() const
{
    if (m_state != 0)
    {
        return false;
    }
    DataBlock payload;
    const uint8_t result = ReadCloudFile(GetPendingRankingFileName(), payload);
    // A damaged file counts as existing, so that the owner can go on to Read and learn of the
    // damage; a failed read counts as no result.
    return result == kCloudReadCorrupt || (result == kCloudReadDone && payload.GetSize() > 0);
}

PendingRankingFile::ReadResult PendingRankingFile::Read(SkillRatings& ratings, int32_t& boardIndex) const
{
    DataBlock payload;
    switch (ReadCloudFile(GetPendingRankingFileName(), payload))
    {
    case kCloudReadEmpty: return ReadResult::Nothing;
    case kCloudReadFailed: return ReadResult::Unreadable;
    case kCloudReadCorrupt: return ReadResult::Damaged;
    default: break;
    }
    if (payload.GetSize() == 0)
    {
        return ReadResult::Nothing;
    }
    PendingRanking pending;
    if (!ParsePendingRanking(payload.GetData(), payload.GetSize(), pending))
    {
        return ReadResult::Damaged;
    }
    SkillUpdateParameters update;
    for (const SkillRating& rating : pending.ratings)
    {
        update.Add(rating);
    }
    // The results are taken in the order the ratings were added, which is why the recorded local
    // position picks out the local player's.
    ratings.Set(pending.board, update.GetResults()[pending.localPosition]);
    boardIndex = static_cast<int32_t>(pending.board);
    return ReadResult::Read;
}
