#include "menus/PostGameRanking.h"

namespace
{
PostGameRankingFactory g_rankingFactory = nullptr;
} // namespace

PostGameRankingFactory SetPostGameRankingFactory(PostGameRankingFactory factory)
{
    const PostGameRankingFactory before = g_rankingFactory;
    g_rankingFactory = factory;
    return before;
}

PostGameRanking* CreatePostGameRanking(MatchController& match)
{
    return g_rankingFactory != nullptr ? g_rankingFactory(match) : nullptr;
}

std::string SkillPointsText(const SkillRating& before, const SkillRating& after)
{
    const int32_t a = before.GetEffectiveRating();
    const int32_t b = after.GetEffectiveRating();
    return "$" + std::to_string(b) + (b >= a ? "  (+" + std::to_string(b - a) : "  (-" + std::to_string(a - b)) + ")";
}
