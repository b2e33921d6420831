#pragma once
// Settles a ranked result still waiting to be uploaded before a room is created or joined. Nothing
// is ever left waiting yet: the report finishes at its first update.

#include "online/SkillRating.h"

class RankingReport
{
public:
    explicit RankingReport(const SkillRatings& ratings) : m_ratings(ratings) {}

    void Update() { m_finished = true; }
    bool IsFinished() const { return m_finished; }
    const SkillRatings& GetRatings() const { return m_ratings; }

private:
    SkillRatings m_ratings;
    bool m_finished = false;
};
