#pragma once
// The ranked result kept in "00002.bin" while a ranked match runs: a pessimistic standing that
// places the local player behind every opponent still in play, so that a match left without its
// post-game screen still counts at the next report. Writes are synchronous; the state only tells
// the owner that a write happened until the owner acknowledges it.

#include "Core/Vector.h"
#include "online/SkillRating.h"

#include <cstdint>

class Player;

class PendingRankingFile
{
public:
    // What a read of the file found.
    enum class ReadResult
    {
        Nothing,    // no file, or an empty result
        Unreadable, // the disk refused the read: nothing is known, nothing may change
        Damaged,    // a bad trailer or a malformed record
        Read
    };

    // 0 idle, 1 set busy by its creator, 2 written.
    int32_t GetState() const { return m_state; }
    void SetBusy() { m_state = 1; }
    void Acknowledge();
    bool IsIdle() const { return m_state == 0; }

    // The opponents still in play in player order, the local player, then the eliminated opponents
    // in player order, each with his rating for the board of the player count; nothing for a count
    // other than 2 … 4.
    void Write(const Player& local, const Vector<Player*>& players);
    // An empty result.
    void Clear();

    // Idle and the file holds a result, or is damaged.
    bool Exists() const;
    // On Read: the ratings updated by the recorded standing at the local player's place, and the
    // board that changed; the other boards are left as they were.
    ReadResult Read(SkillRatings& ratings, int32_t& boardIndex) const;

private:
    int32_t m_state = 0;
};
