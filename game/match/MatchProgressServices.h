#pragma once
// The match's side of the progress listeners' services: texts in the current language, the
// notices over the board and the player's achievements.

#include "progress/ProgressHost.h"

class MatchController;

class MatchProgressServices final : public ProgressNotices, public AchievementStore
{
public:
    explicit MatchProgressServices(const MatchController* match) : m_match(match) {}

    // Without the interface's string tables every text is empty.
    WideString GetText(const String& label) const override;
    WideString GetRankTitleText(uint32_t titleId) const override;
    void QueueNotification(const WideString& text) override;
    bool IsAchievementUnlocked(uint32_t id) const override;
    void UnlockAchievement(uint32_t id) override;

    ProgressServices Services() { return ProgressServices{this, this}; }

private:
    const MatchController* m_match;
};
