#pragma once
// The player's progress between runs: rank titles, unlocked levels, campaign points per campaign map,
// the campaign winning streak, the chosen title and the tutorial progress. Stored in "auto.sav".

#include "Core/Serialisable.h"
#include "Core/Vector.h"

#include <cstdint>

class ByteBuffer;
class ByteReader;

class PlayerProgress : public Serialisable
{
public:
    static constexpr uint32_t kTitleCount = 25;

    // Sized for levelCount levels and every campaign map of the loaded list; every level that no
    // campaign map needs points for starts unlocked.
    explicit PlayerProgress(uint32_t levelCount = 0);
    PlayerProgress(const PlayerProgress&) = delete;
    PlayerProgress& operator=(const PlayerProgress&) = delete;

    static TypeDescriptor& Descriptor();
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    static void RegisterProperties();

    // Indices outside the record read as locked or 0; setting one grows the record to it.
    bool IsTitleUnlocked(uint32_t titleId) const;
    void UnlockTitle(uint32_t titleId);
    bool IsLevelUnlocked(uint32_t levelIndex) const;
    void UnlockLevel(uint32_t levelIndex);
    uint32_t GetEmoPointsRewardedForLevel(int32_t campaignMap) const;
    void SetEmoPointsRewardedForLevel(int32_t campaignMap, uint32_t points);

    int32_t GetWinningStreakProgress() const { return m_winningStreakProgress; }
    void SetWinningStreakProgress(int32_t value) { m_winningStreakProgress = value; }
    bool HasTitleSelected() const { return m_hasTitleSelected; }
    int32_t GetSelectedTitle() const { return m_selectedTitle; }
    // Sets the id and marks a title as chosen; nothing clears the mark.
    void SelectTitle(int32_t titleId);
    // No title chosen: for a stored choice that names no title.
    void ClearSelectedTitle()
    {
        m_hasTitleSelected = false;
        m_selectedTitle = 0;
    }
    int32_t GetTutorialProgress() const { return m_tutorialProgress; }
    void SetTutorialProgress(int32_t value) { m_tutorialProgress = value; }

    uint32_t GetLevelCount() const { return m_levelCount; }
    // Sizes of the three lists: what a stored file may hold at most.
    uint32_t GetStoredLevelCount() const { return static_cast<uint32_t>(m_levelsUnlocked.Size()); }
    uint32_t GetCampaignMapCount() const { return static_cast<uint32_t>(m_emoPoints.Size()); }

    // Appends the record's property blob.
    void Write(ByteBuffer& buffer) const;
    // Reads a property blob into the record; a malformed blob changes nothing and answers false.
    bool Read(ByteReader& reader);

private:
    bool GetHasTitleSelected() const { return m_hasTitleSelected; }
    void SetHasTitleSelected(bool value) { m_hasTitleSelected = value; }
    void SetSelectedTitle(int32_t value) { m_selectedTitle = value; }

    uint32_t m_levelCount;
    Vector<bool> m_titlesUnlocked;
    Vector<bool> m_levelsUnlocked;
    int32_t m_winningStreakProgress = 0;
    bool m_hasTitleSelected = false;
    int32_t m_selectedTitle = 0;
    Vector<int32_t> m_emoPoints;
    int32_t m_tutorialProgress = 0;
};

// The levels of ListAllLevelsForPlayerCount that the profile has unlocked.
void ListUnlockedLevelsForPlayerCount(Vector<int32_t>& out, int32_t filter, const PlayerProgress& progress);

// Whether every level of the board size (1, 2, 3 for two, three, four players) is unlocked; true when
// the size lists no level.
bool AreLevelsUnlockedForPlayerCount(const PlayerProgress& progress, uint32_t boardSize);
bool AreAllLevelsUnlocked(const PlayerProgress& progress);

// The placing points stored over every campaign map of the loaded campaign list.
uint32_t SumCampaignPoints(const PlayerProgress& progress);
