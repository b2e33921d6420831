#pragma once
// What the progress listeners need from above them: texts and notices over the board, and the
// player's achievements. The match's owner fills both; a listener without one stays quiet.

#include "Core/String.h"
#include "Core/WideString.h"

#include <cstdint>

class ProgressNotices
{
public:
    virtual ~ProgressNotices() = default;
    // The label in the current language.
    virtual WideString GetText(const String& label) const = 0;
    virtual WideString GetRankTitleText(uint32_t titleId) const = 0;
    // Shown over the board after the ones already queued.
    virtual void QueueNotification(const WideString& text) = 0;
};

class AchievementStore
{
public:
    virtual ~AchievementStore() = default;
    virtual bool IsAchievementUnlocked(uint32_t id) const = 0;
    virtual void UnlockAchievement(uint32_t id) = 0;
};

struct ProgressServices
{
    ProgressNotices* notices = nullptr;
    AchievementStore* achievements = nullptr;
};
