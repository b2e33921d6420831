/*
 * Holds the player's saved record as lists indexed by title, level and campaign map, with a few
 * single values beside them. The constructor lays down the starting state, and RegisterProperties
 * names the members that Write and Read pass through PropertyBlob. Setters lengthen a list on
 * demand and getters check the bounds, so callers need not know how long a list is. The free
 * functions at the end join one record with the loaded level and campaign lists.
 */
#include "progress/PlayerProgress.h"

#include "Core/ByteBuffer.h"
#include "Core/ByteReader.h"
#include "Core/PropertyBlob.h"
#include "Core/PropertyRegistrar.h"
#include "Core/ResourceManager.h"
#include "model/LevelRecords.h"
#include "model/MatchSetup.h"

namespace
{
// Adds default values (false or 0) at the end and never shortens, so existing entries keep their
// value: asking for size 3 on a list of 5 does nothing.
template <typename T>
void GrowTo(Vector<T>& list, std::size_t size)
{
    while (list.Size() < size)
    {
        list.PushBack(T{});
    }
}
} // namespace

PlayerProgress::PlayerProgress(uint32_t levelCount) : Serialisable(NewRandomId()), m_levelCount(levelCount)
{
    RegisterProperties();
    GrowTo(m_titlesUnlocked, kTitleCount);
    GrowTo(m_levelsUnlocked, levelCount);
    if (g_campaignInfo != nullptr)
    {
        GrowTo(m_emoPoints, GetCampaignMaps().Size());
    }
    // Without the level list no level can be matched to a campaign map, so every level entry stays
    // false, that is locked.
    if (g_levelsInfo == nullptr)
    {
        return;
    }
    const Vector<LevelMapProperties*>& levels = GetLevels();
    // Bounded by both sizes, since levelCount comes from the caller and need not equal the loaded
    // list; entries past the shorter one stay locked.
    for (std::size_t i = 0; i < levels.Size() && i < levelCount; ++i)
    {
        const CampaignMap* user = nullptr;
        if (g_campaignInfo != nullptr && levels[i] != nullptr)
        {
            for (const CampaignMap* map : GetCampaignMaps())
            {
                // Levels match by pointer, and the first map found decides, even when a later map
                // uses the same level.
                if (map != nullptr && map->GetLevel() == levels[i])
                {
                    user = map;
                    break;
                }
            }
        }
        m_levelsUnlocked[i] = user == nullptr || user->GetEmoPointsRequired() == 0;
    }
}

TypeDescriptor& PlayerProgress::Descriptor()
{
    static TypeDescriptor descriptor(&Serialisable::Descriptor(), "PlayerProgress");
    return descriptor;
}

void PlayerProgress::RegisterProperties()
{
    // Lists are bound to the members themselves, single values to a getter and setter pair.
    // m_levelCount is not registered, so it keeps the constructor's number whatever a read brings.
    PropertyRegistrar<PlayerProgress>()
        .List("titles_unlocked", &PlayerProgress::m_titlesUnlocked)
        .List("levels_unlocked", &PlayerProgress::m_levelsUnlocked)
        .Value("winning_streak_progress", &PlayerProgress::GetWinningStreakProgress,
               &PlayerProgress::SetWinningStreakProgress)
        .Value("has_title_selected", &PlayerProgress::GetHasTitleSelected, &PlayerProgress::SetHasTitleSelected)
        .Value("selected_title", &PlayerProgress::GetSelectedTitle, &PlayerProgress::SetSelectedTitle)
        .List("emo_points_rewarded_for_level_container", &PlayerProgress::m_emoPoints)
        .Value("tutorial_progress", &PlayerProgress::GetTutorialProgress, &PlayerProgress::SetTutorialProgress);
}

bool PlayerProgress::IsTitleUnlocked(uint32_t titleId) const
{
    return titleId < m_titlesUnlocked.Size() && m_titlesUnlocked[titleId];
}

void PlayerProgress::UnlockTitle(uint32_t titleId)
{
    // Widened before the addition, so that with a 64-bit size_t the largest id does not wrap to 0.
    // Id 30 on 25 entries grows the list to 31 and leaves 25 to 29 locked.
    GrowTo(m_titlesUnlocked, std::size_t(titleId) + 1);
    m_titlesUnlocked[titleId] = true;
}

bool PlayerProgress::IsLevelUnlocked(uint32_t levelIndex) const
{
    return levelIndex < m_levelsUnlocked.Size() && m_levelsUnlocked[levelIndex];
}

void PlayerProgress::UnlockLevel(uint32_t levelIndex)
{
    GrowTo(m_levelsUnlocked, std::size_t(levelIndex) + 1);
    m_levelsUnlocked[levelIndex] = true;
}

uint32_t PlayerProgress::GetEmoPointsRewardedForLevel(int32_t campaignMap) const
{
    if (campaignMap < 0 || static_cast<std::size_t>(campaignMap) >= m_emoPoints.Size())
    {
        return 0;
    }
    return static_cast<uint32_t>(m_emoPoints[static_cast<std::size_t>(campaignMap)]);
}

void PlayerProgress::SetEmoPointsRewardedForLevel(int32_t campaignMap, uint32_t points)
{
    // The casts below would turn a negative index into a huge size, so it is dropped before the
    // list grows.
    if (campaignMap < 0)
    {
        return;
    }
    GrowTo(m_emoPoints, static_cast<std::size_t>(campaignMap) + 1);
    m_emoPoints[static_cast<std::size_t>(campaignMap)] = static_cast<int32_t>(points);
}

void PlayerProgress::SelectTitle(int32_t titleId)
{
    // Id 0 is a title like the others, so the flag, not the id, tells a choice from none.
    m_selectedTitle = titleId;
    m_hasTitleSelected = true;
}

void PlayerProgress::Write(ByteBuffer& buffer) const
{
    PropertyBlob::Write(this, buffer);
}

bool PlayerProgress::Read(ByteReader& reader)
{
    return PropertyBlob::Read(reader, this);
}

void ListUnlockedLevelsForPlayerCount(Vector<int32_t>& out, int32_t filter, const PlayerProgress& progress)
{
    Vector<int32_t> levels;
    ListAllLevelsForPlayerCount(levels, filter);
    for (int32_t level : levels)
    {
        if (progress.IsLevelUnlocked(static_cast<uint32_t>(level)))
        {
            out.PushBack(level);
        }
    }
}

bool AreLevelsUnlockedForPlayerCount(const PlayerProgress& progress, uint32_t boardSize)
{
    Vector<int32_t> levels;
    ListAllLevelsForPlayerCount(levels, static_cast<int32_t>(boardSize));
    for (int32_t level : levels)
    {
        if (!progress.IsLevelUnlocked(static_cast<uint32_t>(level)))
        {
            return false;
        }
    }
    return true;
}

bool AreAllLevelsUnlocked(const PlayerProgress& progress)
{
    for (uint32_t size = 1; size <= 3; ++size)
    {
        if (!AreLevelsUnlockedForPlayerCount(progress, size))
        {
            return false;
        }
    }
    return true;
}

uint32_t SumCampaignPoints(const PlayerProgress& progress)
{
    if (g_campaignInfo == nullptr)
    {
        return 0;
    }
    uint32_t total = 0;
    // The loaded campaign list sets the range, not the stored one: with 10 maps loaded, points
    // kept at index 12 are left out, and a map without an entry adds 0.
    const std::size_t maps = GetCampaignMaps().Size();
    for (std::size_t i = 0; i < maps; ++i)
    {
        total += progress.GetEmoPointsRewardedForLevel(static_cast<int32_t>(i));
    }
    return total;
}
