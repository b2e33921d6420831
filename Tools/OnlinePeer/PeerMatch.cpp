#include "OnlinePeer/PeerMatch.h"

#include "MatchRunner/EventTranscript.h"

#include "Platform/PlatformServices.h"
#include "app/Game.h"
#include "app/MatchTranscript.h"
#include "Core/ByteBuffer.h"
#include "events/EventPacket.h"
#include "events/SelectionCommands.h"
#include "lobby/GameRoomManager.h"
#include "net/ProtocolEndpoint.h"
#include "events/EventQueue.h"
#include "lobby/Leaderboards.h"
#include "lobby/OnlineSystem.h"
#include "lobby/PendingRankingFile.h"
#include "lobby/RankingSubmission.h"
#include "match/MatchController.h"
#include "match/RematchRequest.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Rules.h"
#include "online/SkillRating.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <limits>

PeerMatch::PeerMatch(Game& game, OnlineSystem& online, int32_t level, uint32_t maxTurns, std::FILE* out)
    : m_game(game), m_online(online), m_seat(game, level), m_maxTurns(maxTurns), m_out(out)
{
}

PeerMatch::~PeerMatch() = default;

void PeerMatch::SetHostile(HostileAct act, uint32_t atTurn)
{
    m_hostile = act;
    m_hostileTurn = atTurn;
}

void PeerMatch::ActHostile(MatchController& controller, MatchSession& session)
{
    const Player* current = session.GetPlayer(session.GetCurrentPlayer());
    if (m_hostile == HostileAct::None || m_transcript == nullptr || m_transcript->GetTurns() < m_hostileTurn ||
        !controller.WaitsOnPerson() || current == nullptr || !current->IsRemoteHuman())
    {
        return;
    }
    ProtocolEndpoint* endpoint = m_online.GetGameRoomManager().GetEndpoint();
    uint32_t own = session.GetNumPlayers();
    for (uint32_t i = 0; i < session.GetNumPlayers(); ++i)
    {
        if (session.GetPlayer(i)->IsLocalHuman())
        {
            own = i;
        }
    }
    if (endpoint == nullptr || own == session.GetNumPlayers())
    {
        return;
    }
    const char* name = "";
    switch (m_hostile)
    {
    case HostileAct::OutOfTurn:
    {
        // A command the peers' checks take, but in another person's turn.
        ByteBuffer packet;
        WriteEventPacket(own, FocusTileCommand(static_cast<int32_t>(own), 0, 0), packet);
        m_online.SendSequenced(0, packet.GetData(), packet.GetSize());
        name = "out-of-turn";
        break;
    }
    case HostileAct::SkipSequence:
        endpoint->NextSendCounter();
        name = "skip-sequence";
        break;
    case HostileAct::Rejoin:
    {
        const RosterMember local = m_online.GetGameRoomManager().FindLocalMember();
        endpoint->Queue(std::make_unique<JoinRequestMessage>(local.id, local.name, Vector<uint8_t>()));
        name = "rejoin";
        break;
    }
    case HostileAct::None:
        break;
    }
    m_hostile = HostileAct::None;
    std::fprintf(m_out, "{\"event\":\"Hostile\",\"act\":\"%s\",\"turn\":%u,\"player\":%u}\n", name,
                 session.GetTurnNumber(), session.GetCurrentPlayer());
    std::fflush(m_out);
}

void PeerMatch::SetDevelopment(uint32_t leaveAtTurn, int32_t forgedScore)
{
    m_leaveAtTurn = leaveAtTurn;
    m_forgedScore = forgedScore;
}

bool PeerMatch::IsDone() const
{
    if (m_leaving)
    {
        return true;
    }
    if (!m_ended || !m_rankingDone || m_rankingDue)
    {
        return false;
    }
    for (const uint64_t other : m_others)
    {
        if (m_othersEnded.count(other) == 0)
        {
            return false;
        }
    }
    return true;
}

bool PeerMatch::IsWaitingOnOthers() const
{
    const MatchController* controller = m_game.GetMatchController();
    const MatchSession* session = controller != nullptr ? controller->GetMatchSession() : nullptr;
    // The seat's own plan thinks on a thread while the passes go on: slowly, so that its turn's
    // time is not spent before it plays.
    if (session == nullptr || controller->GetEventQueue() == nullptr || m_ended || m_seat.IsThinking())
    {
        return true;
    }
    const Player* current = session->GetPlayer(session->GetCurrentPlayer());
    return current != nullptr && current->IsRemoteHuman() && controller->GetEventQueue()->IsCurrentPlayerIdle();
}

void PeerMatch::OnSequenced(uint64_t sender, uint32_t channel)
{
    if (channel == kRematchChannel)
    {
        m_othersEnded.insert(sender);
    }
}

void PeerMatch::OnMemberLeft(uint64_t member)
{
    // One who left the room before the match is no answer: it may come back into it.
    if (m_transcript != nullptr || m_ended)
    {
        m_othersEnded.insert(member);
    }
}

void PeerMatch::Update(uint64_t pass, uint64_t relayed)
{
    UpdateRanking();
    MatchController* controller = m_game.GetMatchController();
    MatchSession* session = controller != nullptr ? controller->GetMatchSession() : nullptr;
    if (session == nullptr || controller->GetEventQueue() == nullptr)
    {
        if (m_rankingDue)
        {
            m_rankingDue = false;
            std::fprintf(stderr, "vellmoor-peer: the match went before its result stood; nothing uploaded\n");
        }
        return;
    }
    if (m_transcript == nullptr && !m_ended)
    {
        m_transcript = std::make_unique<EventTranscript>(*controller, session->GetNumPlayers(), m_out);
        for (uint32_t i = 0; i < session->GetNumPlayers(); ++i)
        {
            const Player& player = *session->GetPlayer(i);
            if (player.IsRemoteHuman())
            {
                m_others.insert(player.GetNetworkId());
            }
        }
        if (!m_transcript->IsOpen())
        {
            std::fprintf(stderr, "vellmoor-peer: no memory for the transcript\n");
            m_transcript.reset();
            EndTranscript();
        }
    }
    if (!m_ended)
    {
        // One second is 30 passes: the most relayed over any 30 passes of the match.
        m_relayedAt[pass % kWindow] = relayed;
        if (++m_passesCounted >= kWindow)
        {
            m_peakFrames = std::max(m_peakFrames, relayed - m_relayedAt[(pass + 1) % kWindow]);
        }
        uint32_t limit = m_maxTurns != 0 ? m_maxTurns : std::numeric_limits<uint32_t>::max();
        if (m_leaveAtTurn != 0)
        {
            limit = std::min(limit, m_leaveAtTurn);
        }
        // A match won routes out of itself once its victory has been shown: the transcript ends then
        // at the latest, while the session is still there.
        if (m_transcript->AfterUpdate(m_game, limit) ||
            (IsMatchDecided(*session) &&
             (controller->GetEventQueue()->IsCurrentPlayerIdle() || m_game.GetState() != kGameStateInMatch)))
        {
            if (m_leaveAtTurn != 0 && m_transcript->GetTurns() >= m_leaveAtTurn && !IsMatchDecided(*session))
            {
                // Gone mid-match as a person who quits: no result, no end told.
                m_transcript->Finish(",\"left\":1");
                m_transcript.reset();
                m_ended = true;
                m_leaving = true;
                return;
            }
            EndTranscript();
            m_rankingDue = IsMatchDecided(*session) && controller->GetGameType() == 1;
        }
    }
    // A match is over once one player is left in play, but the others' eliminations (and their
    // placings) come after: the result is submitted once they stand, as the results screen does.
    if (m_rankingDue && IsResultFinal(*session))
    {
        m_rankingDue = false;
        SubmitRanking();
    }
    if (m_leaving)
    {
        return;
    }
    ActHostile(*controller, *session);
    PlayOwnTurn();
}

bool PeerMatch::IsResultFinal(const MatchSession& session)
{
    uint32_t standing = 0;
    for (uint32_t i = 0; i < session.GetNumPlayers(); ++i)
    {
        const Player& player = *session.GetPlayer(i);
        if (!player.IsEliminated())
        {
            ++standing;
        }
        else if (player.GetPlacing() <= 0)
        {
            return false;
        }
    }
    return standing <= 1;
}

void PeerMatch::SubmitRanking()
{
    MatchSession& session = *m_game.GetMatchController()->GetMatchSession();
    Vector<Player*> players;
    for (uint32_t i = 0; i < session.GetNumPlayers(); ++i)
    {
        players.PushBack(session.GetPlayer(i));
    }
    m_rankingDone = false;
    m_rankingStart = std::chrono::steady_clock::now();
    m_ranking = std::make_unique<RankingSubmission>(m_online, players, nullptr);
    // Every player's rating on the match's board as this peer computed it (user 0 for a computer
    // seat), kept now: the session may go before the uploads are answered.
    const uint32_t board = PlayerCountToBoard(static_cast<int32_t>(session.GetNumPlayers()));
    m_ratingsText.clear();
    for (uint32_t i = 0; i < session.GetNumPlayers(); ++i)
    {
        const Player& player = *session.GetPlayer(i);
        const SkillRating rating = player.HasSkillRatings() ? player.GetSkillRatings().Get(board) : SkillRating();
        const uint64_t user = player.IsLocalHuman() ? GetUserId() : player.IsRemoteHuman() ? player.GetNetworkId() : 0;
        char text[160];
        std::snprintf(text, sizeof text, "%s{\"user\":%" PRIu64 ",\"points\":%u,\"certainty\":%u,\"games\":%d}",
                      i == 0 ? "" : ",", user, rating.GetPoints(), rating.GetCertainty(), rating.GetGames());
        m_ratingsText += text;
    }
    if (m_forgedScore >= 0)
    {
        m_forged.reset(m_online.CreateScoreUpload(session.GetNumPlayers() - 1, m_forgedScore, 1));
    }
}

// Told once the uploads are answered, with the rank the service answered the forged one and how long
// the answers took on the real clock (the service answers once it has verified the match).
void PeerMatch::UpdateRanking()
{
    if (m_ranking == nullptr || m_rankingDone)
    {
        return;
    }
    m_ranking->Update();
    if (m_forged != nullptr && !m_forged->HasSucceeded() && !m_forged->HasFailed())
    {
        return;
    }
    if (!m_ranking->IsDone() && !m_ranking->HasFailed())
    {
        return;
    }
    m_rankingDone = true;
    if (m_ranking->IsDone())
    {
        // As the results screen does once the result went: the pessimistic result the game kept
        // for a match left early is cleared, else the next report would upload it.
        const std::unique_ptr<PendingRankingFile> pending(m_online.CreatePendingRankingFile());
        pending->Clear();
    }
    std::fprintf(m_out,
                 "{\"event\":\"Ranking\",\"uploaded\":%d,\"score\":%d,\"ratings\":[%s],\"forged_rank\":%d,"
                 "\"answered_ms\":%lld}\n",
                 m_ranking->IsDone() ? 1 : 0, m_ranking->GetNewRating().GetEffectiveRating(), m_ratingsText.c_str(),
                 m_forged != nullptr && !m_forged->HasFailed() ? m_forged->GetGlobalRank() : -1,
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now() - m_rankingStart)
                                            .count()));
    std::fflush(m_out);
    m_ranking.reset();
    m_forged.reset();
}

void PeerMatch::EndTranscript()
{
    if (m_transcript != nullptr)
    {
        m_transcript->Finish(",\"own_turns\":" + std::to_string(m_seat.GetTurnsEnded()) +
                             ",\"peak_frames\":" + std::to_string(m_peakFrames));
        m_transcript.reset();
    }
    m_ended = true;
    // Told as a request for another match, which is what a person does at the results: the others
    // leave only once every transcript has ended, so no departure reaches a match still played.
    uint8_t bytes[kRematchRequestSize];
    WriteRematchRequest(GetUserId(), bytes);
    m_online.SendSequenced(kRematchChannel, bytes, sizeof bytes);
}

void PeerMatch::PlayOwnTurn()
{
    m_seat.Update(*m_game.GetMatchController());
}
