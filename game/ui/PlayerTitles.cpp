/*
 * Turns a title, trophy or player into display text by choosing a text key and looking it up in
 * the current language, the player lookup trying its cases in order and returning at the first
 * that fits.
 */
#include "ui/PlayerTitles.h"

#include "model/MatchSession.h"
#include "model/Player.h"
#include "ui/LocalisedText.h"
#include "ui/TextKeys.h"
#include "ui/UiSystem.h"

WideString GetRankTitleText(const LocalisedText& localised, int32_t id)
{
    return localised.GetText(GetRankTitleKey(id), NoReplacements(), LocalisedText::kCurrentLanguage);
}

String GetTrophyTitleText(const LocalisedText& localised, int32_t id)
{
    return ToNarrow(
        localised.GetText(GetTrophyButtonKey(id), NoReplacements(), LocalisedText::kCurrentLanguage));
}

WideString GetPlayerTitleText(const UiSystem* ui, const MatchSession* session, const Player& player)
{
    // Without the interface (headless runs) there is no text to show.
    if (ui == nullptr)
    {
        return WideString();
    }
    const LocalisedText& localised = ui->GetLocalisedText();
    if (player.HasRankTitle())
    {
        return GetRankTitleText(localised, player.GetRankTitle());
    }
    // Tested after the rank title, so a host that has one still shows it.
    if (player.IsHost())
    {
        return WideString();
    }
    if (player.IsComputer())
    {
        return localised.GetText(GetComputerLevelKey(player.GetComputerLevel()), NoReplacements(),
                                 LocalisedText::kCurrentLanguage);
    }
    // Stays 0 without a session or when no player in it is the host; then only a player whose
    // network id is 0 passes the comparison below and gets a friend title.
    uint64_t hostId = 0;
    if (session != nullptr)
    {
        for (const SharedPtr<Player>* it = session->PlayersBegin(); it != session->PlayersEnd(); ++it)
        {
            if (it->Get()->IsHost())
            {
                hostId = it->Get()->GetNetworkId();
                break;
            }
        }
    }
    if (player.GetNetworkId() != hostId)
    {
        return WideString();
    }
    return localised.GetText(GetFriendTitleKey(player.GetFriendNumber()), NoReplacements(),
                             LocalisedText::kCurrentLanguage);
}
