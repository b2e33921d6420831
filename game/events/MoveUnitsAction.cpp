/*
 * Carries a player's soldiers from one tile to another, along an arc on foot or in a taxi, and
 * settles what happens on the target tile. Begin checks the prepared move and stores both tile
 * indices; Update then runs the walk or the flight until Finish. Depart takes the soldiers off the
 * source and Land puts them on the target: the walk calls the two itself, a flight reaches them
 * through callbacks handed to the taxi. The number travelling is kept in the player, written by
 * Depart and read by Land. While a local human's taxi flies, the camera follows it in glides paced
 * by GetGlideDistance.
 */
#include "events/MoveUnitsAction.h"

#include "Core/Delegate.h"
#include "Core/MathsFunctions.h"
#include "Core/String.h"
#include "Input/GameInput.h"
#include "events/ActionCommands.h"
#include "events/ActionContext.h"
#include "ui/CameraControl.h"
#include "events/ActionScheduler.h"
#include "events/Eliminations.h"
#include "events/MatchContext.h"
#include "model/ActionTargets.h"
#include "model/Board.h"
#include "model/FactionNames.h"
#include "model/MatchSession.h"
#include "model/MatchSetup.h"
#include "model/Rules.h"
#include "model/SoldierProperties.h"
#include "model/TaxiProperties.h"
#include "model/Tile.h"
#include "progress/GameEventListener.h"
#include "ui/HudControl.h"
#include "world/LevelScene.h"
#include "world/SelectionVisuals.h"
#include "world/TaxiVisual.h"
#include "world/TileNode.h"

#include <cmath>

namespace
{
// Picks the sound at the end of Land. None stays for a sunk target, for a reinforcement, and for a
// battle that is not announced.
enum TransitionKind
{
    kTransitionNone = 0,
    kTransitionWin = 1,
    kTransitionLose = 2,
};

String WithFactionPrefix(int32_t faction, const char* suffix)
{
    String name = GetFactionName(faction);
    name.Append(suffix);
    return name;
}

// Fire and forget: no channel is kept, so the sound cannot be moved or faded later. The walk sound
// needs both and is therefore played through its own member.
void PlaySound3D(const String& name, const Vector3& position, bool headRelative, float volume)
{
    PlaySoundAt(SharedPtr<SoundContainer>(new SoundContainer3D(FindSound3D(HashedName(name)))), position,
                headRelative, false, volume, 0.0f);
}
} // namespace

float GetGlideDistance(float t, float duration, float startSpeed, float endSpeed, float distance)
{
    const float p = startSpeed;
    const float q = endSpeed;
    const float T = duration;
    if (T <= 0.0f)
    {
        // A glide without duration is already at its end. Returning here also keeps T out of the
        // divisions below when it is zero.
        return distance;
    }
    if (p == q)
    {
        // At equal speeds above zero the distance argument is ignored. At rest on both ends the
        // distance is spread evenly instead: 6 over 2 seconds gives 3 after one second.
        return p > 0.0f ? p * t : distance * t / T;
    }
    // mean * T is what a change of speed lasting the whole duration would cover. The distance
    // beyond that is made up by cruising at the faster speed for l seconds.
    const float mean = (p + q) * 0.5f;
    if (q < p)
    {
        // Cruise at p, then slow down linearly to q.
        float l = (distance - mean * T) / (p - mean);
        // With p 4, q 0, T 1 and distance 3, the mean is 2 and l is (3 - 2) / (4 - 2) = 0.5: the
        // cruise covers 2 and the braking the last 1. A distance below mean * T would make l
        // negative, hence the clamp.
        l = l < 0.0f ? 0.0f : l;
        float s = p * (t < l ? t : l);
        // The test on T keeps the braking time T - l, a divisor below, above zero.
        if (t > l && T > l)
        {
            const float u = t - l;
            s += u * p + u * u * (q - p) / (2.0f * (T - l));
        }
        return s;
    }
    // Speed up linearly from p to q, then cruise at q.
    float l = (distance - mean * T) / (q - mean);
    // With p 0, q 4, T 1 and distance 3, l is 0.5, so a is 0.5 too: speeding up covers 1 and the
    // cruise 2. The clamp to T keeps the acceleration time a from going negative.
    l = l < 0.0f ? 0.0f : (l > T ? T : l);
    const float a = T - l;
    if (t <= a)
    {
        return a > 0.0f ? p * t + t * t * (q - p) / (2.0f * a) : 0.0f;
    }
    return p * a + a * (q - p) * 0.5f + q * (t - a);
}

// Holds the command by reference, so the command must outlive the action: Land still reports it at
// the end of the move.
MoveUnitsAction::MoveUnitsAction(MoveUnitsCommand& event)
    : GameAction(true), m_event(event), m_byCarrier(event.GetUseTaxi() ? 1 : 0)
{
}

// Defined here and not in the header, where TaxiVisual and ShellFlightPath are only declared and
// could not be deleted through their owning pointers.
MoveUnitsAction::~MoveUnitsAction() = default;

// Falls back to board coordinates for a tile without a node, so the walk path can be built without
// a scene. A tile of 3 layers at column 2 and row 5 then gives (2, 18, 5).
Vector3 MoveUnitsAction::TilePoint(const Tile& tile) const
{
    if (const TileNode* node = TileNodeOf(*this, &tile))
    {
        return node->GetWorldPosition();
    }
    const TilePosition& position = tile.GetPosition();
    return Vector3(static_cast<float>(position.column), static_cast<float>(tile.GetNumLayers()) * 6.0f,
                   static_cast<float>(position.row));
}

// Changes nothing in the match. The tests for a source and a target tile come first because both
// pointers are dereferenced right after them.
bool MoveUnitsAction::IsLegal(const Player& player) const
{
    const MatchSession& session = SessionOf(*this);
    const int32_t index = player.GetIndex();
    if (static_cast<uint32_t>(index) != session.GetCurrentPlayer() ||
        GetScheduler()->GetPlayerSlot() != index || !player.HasSourceTile() || !player.HasTargetTile())
    {
        return false;
    }
    const Tile& source = *player.GetSourceTile();
    const Tile& target = *player.GetTargetTile();
    if (source.GetState() != kTileStanding ||
        !CanMoveSoldiers(index, source, target, player.GetNumSoldiersToMove()))
    {
        return false;
    }
    // BeginByCarrier takes one from both counts, so both must be above zero here.
    if (m_byCarrier != 0 && (player.GetNumActiveTaxis() == 0 || player.GetNumTaxis() == 0))
    {
        return false;
    }
    ActionTargetSet* targets = GetActionTargets(session, source, kRangeSoldierMovement);
    bool inRange = false;
    if (targets != nullptr && targets->Contains(target.GetIndex()))
    {
        // On foot only the tiles a walk reaches; a carrier reaches the taxi-only tiles as well.
        inRange = m_byCarrier != 0 || targets->Get(target.GetIndex()) == kTargetOnFoot;
    }
    // The target set belongs to this method and may be null, which delete accepts and which leaves
    // the move out of range.
    delete targets;
    return inRange;
}

void MoveUnitsAction::Begin()
{
    // An action without a parent does nothing until it holds the lock; one with a parent goes on
    // even when the lock is refused.
    if (!AcquireLock() && !HasParent())
    {
        return;
    }
    Player* player = PlayerOf(*this, m_event.GetPlayerId());
    if (player == nullptr || !IsLegal(*player))
    {
        // A refused move ends before a soldier or taxi is taken and before the listeners hear of
        // it.
        m_skipped = true;
        Finish();
        return;
    }
    // Later steps find the tiles by these indices and not through the player, whose target tile
    // OnDropOff may point back at the source.
    m_sourceTile = static_cast<int32_t>(player->GetSourceTile()->GetIndex());
    m_targetTile = static_cast<int32_t>(player->GetTargetTile()->GetIndex());
    ListenersOf(*this).OnUnitsMoving(m_sourceTile, m_targetTile, m_byCarrier != 0);
    if (m_byCarrier != 0)
    {
        BeginByCarrier();
    }
    else
    {
        BeginOnFoot();
    }
    HudOf(*this).SetMoveIndicatorVisible(false);
    MarkBegun();
}

void MoveUnitsAction::BeginOnFoot()
{
    const Tile& source = *TileOf(*this, m_sourceTile);
    const Tile& target = *TileOf(*this, m_targetTile);
    const Vector3 start = TilePoint(source);
    const Vector3 end = TilePoint(target);
    m_walkPath = OwnedPtr<ShellFlightPath>(new ShellFlightPath(start, end, GetSoldierMoveParabolaHeight()));
    // Walkers leave the source at once, while a taxi's passengers stay on it, and can still become
    // fewer, until OnPickUp.
    Depart();
    m_trailPosition = start;
    m_walkSound =
        SharedPtr<SoundContainer3D>(new SoundContainer3D(FindSound3D(HashedName("unit_transition"))));
    m_walkChannel = PlaySoundAt(m_walkSound, m_trailPosition, false, false, 1.0f, 0.0f);
    m_walkTimer = OwnedPtr<PausableTimer>(CreateActionTimer(ClockOf(*this)));
    m_walkTimer->SetTime(0.0f);
    m_walkTimer->SetRunning(true);
}

void MoveUnitsAction::BeginByCarrier()
{
    MatchSession& session = SessionOf(*this);
    Player& player = *PlayerOf(*this, m_event.GetPlayerId());
    SelectionOf(*this, player.GetIndex()).SetArrowVisible(false);
    LevelScene* scene = SceneOf(*this);
    // The taxi is spent at take-off, whatever happens at the target later. IsLegal has made sure
    // that neither count drops below zero.
    player.SetNumActiveTaxis(player.GetNumActiveTaxis() - 1);
    player.SetNumTaxis(player.GetNumTaxis() - 1);
    const Tile& source = *TileOf(*this, m_sourceTile);
    const Tile& target = *TileOf(*this, m_targetTile);
    m_taxi = OwnedPtr<TaxiVisual>(
        new TaxiVisual(GetContext(), scene != nullptr ? scene->GetTileContainerNode() : nullptr,
                       ResourceScopeOf(*this), source, target, player.GetFaction(),
                       MakeDelegate(this, &MoveUnitsAction::OnPickUp),
                       MakeDelegate(this, &MoveUnitsAction::OnDropOff)));
    m_taxi->Start();
    const Board& board = *session.GetBoard();
    for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
    {
        const Tile* tile = board.GetTile(i);
        if (tile->GetState() == kTileStanding)
        {
            if (TileNode* node = TileNodeOf(*this, tile))
            {
                node->SetHighlightsEnabled(false);
            }
        }
    }
    if (scene != nullptr)
    {
        // How far the camera is from its view of the source tile, the starting value for the ease
        // in FollowCarrier. Without a scene it stays at -1, and FollowCarrier returns before
        // reading it.
        m_cameraDistance =
            (scene->GetCameraPosition() - scene->GetCameraViewPoint(TilePoint(source))).Length();
    }
    m_flightSound = SharedPtr<SoundContainer1D>(new SoundContainer1D(
        FindSound1D(HashedName(WithFactionPrefix(player.GetFaction(), "_taxi_fly"))), false, 0));
    m_flightChannel = static_cast<int32_t>(PlaySound(m_flightSound, true, 1.0f, 2.0f));
    // Serves as the clock of the camera glides; startGlide resets its time for each new glide.
    m_flightTimer = OwnedPtr<PausableTimer>(CreateActionTimer(ClockOf(*this)));
    m_flightTimer->SetRunning(true);
}

void MoveUnitsAction::Depart()
{
    Player& player = *PlayerOf(*this, m_event.GetPlayerId());
    Tile& source = *TileOf(*this, m_sourceTile);
    // The carrier takes no more soldiers than are still there when it arrives.
    uint32_t n = player.GetNumSoldiersToMove();
    // Limited by both counts so that neither subtraction below can wrap. With 5 asked for, 3
    // active and 4 in total, 3 leave, and the tile keeps 0 active and 1 in total.
    n = n < source.GetNumActiveSoldiers() ? n : source.GetNumActiveSoldiers();
    n = n < source.GetNumTotalSoldiers() ? n : source.GetNumTotalSoldiers();
    // Land reads the number back from the player, so the reduced value has to be stored or more
    // soldiers would arrive than left.
    player.SetNumSoldiersToMove(n);
    source.SetNumActiveSoldiers(source.GetNumActiveSoldiers() - n);
    source.SetNumTotalSoldiers(source.GetNumTotalSoldiers() - n);
    HudControl& hud = HudOf(*this);
    hud.SetTileActiveSoldiers(source.GetIndex(), source.GetNumActiveSoldiers());
    hud.SetTileTotalSoldiers(source.GetIndex(), source.GetNumTotalSoldiers());
    if (TileNode* node = TileNodeOf(*this, &source))
    {
        node->SyncWalkerModel();
        if (m_byCarrier != 0)
        {
            node->SpawnTaxiPickupEffect(ClampFactionIndex(player.GetFaction()));
        }
    }
    // Land does nothing until this is set.
    m_departed = true;
}

void MoveUnitsAction::Update()
{
    if (m_byCarrier != 0)
    {
        UpdateByCarrier();
    }
    else
    {
        UpdateOnFoot();
    }
}

void MoveUnitsAction::UpdateOnFoot()
{
    ScrollCameraDuring(*this, kCameraScroll | kCameraViewSwitch);
    const float duration = GetSoldierMoveDuration();
    // The share of the walk done: 0.2 seconds of a 0.5 second walk give 0.4. A duration of zero
    // gives 1, so the soldiers land in the first update.
    float t = duration > 0.0f ? m_walkTimer->GetTime() / duration : 1.0f;
    t = t < 1.0f ? t : 1.0f;
    m_trailPosition = m_walkPath->GetPoint(t);
    m_walkSound->SetPosition(m_walkChannel, m_trailPosition);
    // Ticked after the position is read, so the first update still shows the start of the arc.
    m_walkTimer->Tick();
    if (t >= 1.0f)
    {
        FadeOutSound(m_walkSound, m_walkChannel, 0.3f);
        Land();
        Finish();
    }
}

void MoveUnitsAction::UpdateByCarrier()
{
    // Tested before the taxi is updated, so the action finishes in the update after the one that
    // ended the flight.
    if (m_taxi->IsFinished())
    {
        Finish();
        return;
    }
    const float seconds = ClockOf(*this)->GetFrameSeconds();
    m_taxi->Update(seconds);
    m_flightTimer->Tick();
    if (!m_followFinished && IsCurrentPlayerLocalHuman(*this))
    {
        FollowCarrier(seconds);
        // The camera follows the carrier: no edge or key scrolling against it.
        ScrollCameraDuring(*this, kCameraViewSwitch);
    }
    else
    {
        ScrollCameraDuring(*this, kCameraScroll | kCameraViewSwitch);
    }
    // The move has had its effect once the taxi flies away empty, so later queue entries need not
    // wait for it to leave. The IsEffectFinished test makes this happen once.
    if (m_taxi->GetPhase() == kTaxiFlyingAway && !IsEffectFinished())
    {
        LetLaterEntriesRun();
        MarkEffectFinished();
    }
}

// Moves a running glide first, then lets the taxi's phase place the camera or start the next
// glide. A glide started in this call therefore moves the camera from the next update on.
void MoveUnitsAction::FollowCarrier(float seconds)
{
    LevelScene* scene = SceneOf(*this);
    if (scene == nullptr)
    {
        m_followFinished = true;
        return;
    }
    if (m_glideRunning)
    {
        const float t = std::fmin(m_flightTimer->GetTime(), m_glideDuration);
        const Vector3 delta = m_glideEnd - m_glideStart;
        const float distance = delta.Length();
        if (distance > 0.0f)
        {
            scene->SetCameraPosition(
                m_glideStart +
                delta * (GetGlideDistance(t, m_glideDuration, m_glideStartSpeed, m_glideEndSpeed, distance) /
                         distance));
        }
        m_glideRunning = t < m_glideDuration;
    }
    const int32_t phase = m_taxi->GetPhase();
    // Starts a glide at the taxi's horizontal speed h and ends it at rest. It lasts one second, or
    // less when braking from h needs less: h 4 and d 1 give 2 * 1 / 4 = 0.5 seconds, while h 4 and
    // d 3 keep the full second.
    auto startGlide = [&](const Vector3& from, const Vector3& to, int32_t clipPhase)
    {
        const Vector3 velocity = m_taxi->GetVelocity();
        const float h = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
        const float d = (to - from).Length();
        m_glideStart = from;
        m_glideEnd = to;
        m_glideStartSpeed = h;
        m_glideEndSpeed = 0.0f;
        m_glideDuration = (d >= h * 0.5f || h <= 0.0f) ? 1.0f : 2.0f * d / h;
        m_glideRunning = true;
        // The glide's clock starts at the time the clip has already played, so the camera does not
        // lag behind a phase change noticed partway through a frame.
        const float played = std::fmin(m_taxi->GetPhaseTime(), m_taxi->GetPhaseDuration(clipPhase));
        m_flightTimer->SetTime(played);
    };
    const Vector3 sourceView = scene->GetCameraViewPoint(TilePoint(*TileOf(*this, m_sourceTile)));
    switch (phase)
    {
    case kTaxiFlyingToSource:
    {
        m_cameraPhaseTime += seconds;
        const Vector3 away = scene->GetCameraPosition() - sourceView;
        // Draws the camera in to the source tile during the first second only. A camera already on
        // the view point has no direction to normalise and is left there.
        if (m_cameraPhaseTime <= 1.0f && away.Length() > 0.0f)
        {
            scene->SetCameraPosition(
                sourceView + away.Normalised() * EaseInOut(m_cameraDistance, 0.0f, m_cameraPhaseTime, 3.0f));
        }
        break;
    }
    case kTaxiPickingUp:
        // m_followPhase still holds the phase of the previous update, so the glide starts once on
        // entry and is not restarted every frame.
        if (m_followPhase != kTaxiPickingUp)
        {
            startGlide(sourceView, scene->GetCameraViewPoint(m_taxi->GetPosition()), kTaxiPickingUp);
        }
        break;
    case kTaxiFlyingWithSoldiers:
        scene->SetCameraPosition(scene->GetCameraViewPoint(m_taxi->GetPosition()));
        break;
    case kTaxiSettingDown:
        if (m_followPhase != kTaxiSettingDown)
        {
            startGlide(scene->GetCameraViewPoint(m_taxi->GetSetDownPoint()),
                       scene->GetCameraViewPoint(TilePoint(*TileOf(*this, m_targetTile))), kTaxiSettingDown);
        }
        break;
    default:
        // In the remaining phases the last glide may run out; after that the following ends for
        // good and UpdateByCarrier gives scrolling back to the player.
        if (!m_glideRunning)
        {
            m_followFinished = true;
        }
        break;
    }
    m_followPhase = phase;
}

void MoveUnitsAction::OnPickUp()
{
    if (IsCurrentPlayerLocalHuman(*this))
    {
        PlayVibration(*this, "vibration_effect_airship_move");
    }
    Depart();
}

void MoveUnitsAction::OnDropOff()
{
    if (IsCurrentPlayerLocalHuman(*this))
    {
        // Stopped before Land, which starts a vibration of its own that would otherwise be cut
        // off.
        VibrationOf(*this).StopVibration();
    }
    Land();
    Player& player = *PlayerOf(*this, m_event.GetPlayerId());
    Tile* source = TileOf(*this, m_sourceTile);
    // With soldiers left to move, the source becomes target and focus again, ready for another
    // move. This has to follow Land, which resets the player's soldier counts.
    if (source->GetNumActiveSoldiers() > 0)
    {
        player.SetTargetTile(source);
        player.SetFocussedTile(source, player.GetTileFocusType());
        SelectionOf(*this, player.GetIndex()).MoveIndicatorToFocus(source->GetNumLayers(), 0.0f);
        if (TileNode* node = TileNodeOf(*this, source))
        {
            node->UpdateActionHighlight(kActionMove);
        }
    }
    HudControl& hud = HudOf(*this);
    hud.ClearMoveIndicatorTile();
    hud.SetMoveIndicatorNumUnits(0);
    // The one-dimensional flight sound fades with the sound system; nothing more is kept of it here.
    m_flightChannel = 0;
}

// Applies the arrival once, however often it is called. The target is judged as it is now, not as
// it was at Begin, since it may have sunk or changed hands during the trip.
void MoveUnitsAction::Land()
{
    if (m_landed || !m_departed)
    {
        return;
    }
    m_landed = true;
    MatchSession& session = SessionOf(*this);
    Player& mover = *PlayerOf(*this, m_event.GetPlayerId());
    Tile& target = *TileOf(*this, m_targetTile);
    const uint32_t n = mover.GetNumSoldiersToMove();
    const int32_t moverIndex = mover.GetIndex();
    const int32_t faction = ClampFactionIndex(mover.GetFaction());
    const bool byCarrier = m_byCarrier != 0;
    const bool currentIsLocalHuman = IsCurrentPlayerLocalHuman(*this);
    HudControl& hud = HudOf(*this);
    TileNode* node = TileNodeOf(*this, &target);
    const String shake = WithFactionPrefix(mover.GetFaction(), "_camshake_takeover");
    auto playShake = [&]() { CameraShakeOf(*this).PlayCameraShakeUnlessPlaying(shake.Text(), false); };
    TransitionKind transition = kTransitionNone;

    if (currentIsLocalHuman)
    {
        PlayVibration(*this, "vibration_effect_unit_move");
    }
    if (target.GetState() != kTileStanding)
    {
        // The tile sank while the soldiers were on their way: they are lost with it.
    }
    else if (!target.HasOwner())
    {
        playShake();
        target.SetOwner(moverIndex);
        if (node != nullptr)
        {
            node->RebuildTile();
            node->SpawnTakeoverEffect(faction);
        }
        // The count is set after the rebuild, so the walkers are synced separately below. The
        // capture branch sets its counts first and rebuilds last.
        target.SetNumTotalSoldiers(n);
        hud.ShowTileAsFriend(target.GetIndex(), currentIsLocalHuman);
        hud.SetTileInfoVisible(target.GetIndex(), true);
        hud.SetTileActiveSoldiers(target.GetIndex(), 0);
        hud.SetTileTotalSoldiers(target.GetIndex(), n);
        if (node != nullptr)
        {
            node->SyncWalkerModel();
        }
        transition = kTransitionWin;
    }
    else if (target.GetOwner() == moverIndex)
    {
        // Arrivals raise only the total: 3 joining a tile with 2 active of 4 leave 2 active of 7.
        target.SetNumTotalSoldiers(target.GetNumTotalSoldiers() + n);
        hud.SetTileTotalSoldiers(target.GetIndex(), target.GetNumTotalSoldiers());
        if (byCarrier)
        {
            PlaySound3D(String("unit_move"), Vector3(), true, GetTaxiVolumeForTransitionSound());
        }
        else
        {
            PlaySound3D(String("unit_move"), TilePoint(target), false, 1.0f);
        }
        if (node != nullptr)
        {
            node->SyncWalkerModel();
            if (byCarrier)
            {
                node->SpawnTaxiDropoffEffect(faction);
            }
        }
    }
    else
    {
        const BattleResult battle = ResolveBattle(n, target.GetNumTotalSoldiers());
        if (battle.outcome == kBattleDefenderHolds)
        {
            target.SetNumActiveSoldiers(battle.defendersLeft);
            target.SetNumTotalSoldiers(battle.defendersLeft);
            hud.SetTileTotalSoldiers(target.GetIndex(), battle.defendersLeft);
            if (node != nullptr)
            {
                node->SyncWalkerModel();
            }
        }
        else
        {
            // Any outcome other than the defender holding is a capture, and the survivors arrive
            // with none active. Buildings stay on the tile but are switched inactive, and a cannon
            // also loses its active shells.
            playShake();
            target.SetNumActiveSoldiers(0);
            target.SetNumTotalSoldiers(battle.attackersLeft);
            target.SetOwner(moverIndex);
            hud.SetTileActiveSoldiers(target.GetIndex(), 0);
            hud.SetTileTotalSoldiers(target.GetIndex(), battle.attackersLeft);
            hud.ShowTileAsFriend(target.GetIndex(), currentIsLocalHuman);
            if (target.HasBarrack())
            {
                target.SetBarrackActive(false);
            }
            if (target.HasCannon())
            {
                target.SetCannonActive(false);
                target.SetNumActiveShells(0);
                hud.SetTileActiveShells(target.GetIndex(), 0);
            }
            if (target.HasHarvester())
            {
                target.SetHarvesterActive(false);
            }
            if (node != nullptr)
            {
                node->RebuildTile();
                node->SpawnTakeoverEffect(faction);
            }
        }
        // Runs after owner and counts are final, and before the announcement, which asks whether
        // this battle ended the match.
        CheckEliminations(session, EventQueueOf(*this), this);
        // Silent only when all four hold: the match is over, the move was on foot, the mode is not
        // the tutorial and the mover is human. A human's decisive capture by taxi is still
        // announced.
        const bool announce = !(IsMatchOver(session) && !byCarrier &&
                                GameModeOf(*this) != kGameModeTutorial && !mover.IsComputer());
        if (announce)
        {
            transition = battle.outcome == kBattleDefenderHolds ? kTransitionLose : kTransitionWin;
        }
    }
    if (transition != kTransitionNone)
    {
        const float volume =
            byCarrier ? GetTaxiVolumeForTransitionSound() : GetSoldierVolumeForTransitionSound();
        const String name = transition == kTransitionWin
                                ? WithFactionPrefix(mover.GetFaction(), "_transition")
                                : String("transition_lose");
        PlaySound3D(name, Vector3(), true, volume);
    }
    // From here on each outcome is treated alike, a sunk target included. The report goes out
    // before the reset, while the mover still holds the number that travelled.
    GetContext()->ReportCommandToObserver(m_event);
    mover.SetChosenSoldiersToMove(1);
    mover.SetNumSoldiersToMove(0);
    ListenersOf(*this).OnUnitsMoved(m_sourceTile, m_targetTile, byCarrier);
}
