/*
 * Answers the progress listeners by forwarding each request. Texts come from the match's
 * interface, looked up afresh for every call, while notices and achievements go to functions that
 * need no match.
 */
#include "match/MatchProgressServices.h"

#include "lobby/Achievements.h"
#include "match/MatchController.h"
#include "ui/LocalisedText.h"
#include "ui/PlayerTitles.h"
#include "ui/UiSystem.h"
#include "world/LevelScene.h"

WideString MatchProgressServices::GetText(const String& label) const
{
    // Either the match or its interface may be null; a later call can still succeed once both
    // exist.
    const UiSystem* ui = m_match != nullptr ? m_match->GetUiSystem() : nullptr;
    if (ui == nullptr)
    {
        return WideString(u"");
    }
    return ui->GetLocalisedText().GetText(label, NoReplacements(), LocalisedText::kCurrentLanguage);
}

WideString MatchProgressServices::GetRankTitleText(uint32_t titleId) const
{
    const UiSystem* ui = m_match != nullptr ? m_match->GetUiSystem() : nullptr;
    if (ui == nullptr)
    {
        return WideString(u"");
    }
    // The leading :: picks the free function; without it the name would find this class's own
    // methods.
    return ::GetRankTitleText(ui->GetLocalisedText(), static_cast<int32_t>(titleId));
}

void MatchProgressServices::QueueNotification(const WideString& text)
{
    LevelScene::QueueNotification(text);
}

bool MatchProgressServices::IsAchievementUnlocked(uint32_t id) const
{
    return ::IsAchievementUnlocked(static_cast<int32_t>(id));
}

void MatchProgressServices::UnlockAchievement(uint32_t id)
{
    ::UnlockAchievement(static_cast<int32_t>(id));
}
