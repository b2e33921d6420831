#include "world/TaxiVisual.h"

#include "model/MatchController.h"
#include "model/TaxiProperties.h"
#include "model/Tile.h"
#include "Render/SceneNode.h"
#include "world/ClipPlayer.h"

namespace
{
Vector3 TilePoint(const Tile& tile)
{
    const TilePosition& position = tile.GetPosition();
    return Vector3(static_cast<float>(position.column), static_cast<float>(tile.GetNumLayers()) * 6.0f,
                   static_cast<float>(position.row));
}

Vector3 Above(const Vector3& point)
{
    return point + Vector3(0.0f, TaxiVisual::kCruiseHeight, 0.0f);
}
} // namespace

TaxiVisual::TaxiVisual(MatchController* controller, SceneNode* container, const Tile& source, const Tile& target,
                       int32_t player, const Callback& pickUp, const Callback& dropOff)
    : m_sourcePoint(TilePoint(source)),
      m_targetPoint(TilePoint(target)), m_player(player), m_pickUp(pickUp), m_dropOff(dropOff)
{
    const ResourceScope* scope = controller != nullptr ? controller->GetResourceScope() : nullptr;
    m_pickUpClip = new ClipPlayer(scope, container, HashedName("taxi_pickup_anim"), 1.0f, 1.0f, false, false);
    m_setDownClip = new ClipPlayer(scope, container, HashedName("taxi_dropoff_anim"), 1.0f, 1.0f, false, false);
    const float speed = g_taxiProperties != nullptr && GetTaxiSpeed() > 0.0f ? GetTaxiSpeed() : 1.0f;
    m_durations[kTaxiFlyingToSource] = kApproachSeconds;
    m_durations[kTaxiPickingUp] = m_pickUpClip->GetEndTime();
    m_durations[kTaxiFlyingWithSoldiers] = (m_targetPoint - m_sourcePoint).Length() / speed;
    m_durations[kTaxiSettingDown] = m_setDownClip->GetEndTime();
    m_durations[kTaxiFlyingAway] = kDepartureSeconds;
}

TaxiVisual::~TaxiVisual()
{
    delete m_pickUpClip;
    delete m_setDownClip;
}

float TaxiVisual::PhaseStart(int32_t phase) const
{
    float start = 0.0f;
    for (int32_t p = 0; p < phase; ++p)
    {
        start += m_durations[p];
    }
    return start;
}

float TaxiVisual::GetPhaseTime() const
{
    return m_time - PhaseStart(m_phase);
}

void TaxiVisual::Update(float seconds)
{
    if (!m_started || m_finished)
    {
        return;
    }
    m_time += seconds;
    if (m_phase == kTaxiPickingUp)
    {
        m_pickUpClip->Update(seconds);
    }
    else if (m_phase == kTaxiSettingDown)
    {
        m_setDownClip->Update(seconds);
    }
    // Every phase boundary the frame crossed is passed in order, so each callback fires once.
    while (!m_finished && m_time >= PhaseStart(m_phase + 1))
    {
        const int32_t leaving = m_phase;
        if (leaving == kTaxiPickingUp && m_pickUp.Get() != nullptr)
        {
            m_pickUp->Invoke();
        }
        else if (leaving == kTaxiSettingDown && m_dropOff.Get() != nullptr)
        {
            m_dropOff->Invoke();
        }
        if (leaving == kTaxiFlyingAway)
        {
            m_finished = true;
            break;
        }
        m_phase = leaving + 1;
        if (m_phase == kTaxiPickingUp)
        {
            m_pickUpClip->Start();
        }
        else if (m_phase == kTaxiSettingDown)
        {
            m_setDownClip->Start();
        }
    }
}

Vector3 TaxiVisual::GetPosition() const
{
    const float duration = m_durations[m_phase];
    const float t = duration > 0.0f ? GetPhaseTime() / duration : 1.0f;
    const float u = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    switch (m_phase)
    {
    case kTaxiFlyingToSource:
        return Above(m_sourcePoint) + (m_sourcePoint - Above(m_sourcePoint)) * u;
    case kTaxiPickingUp:
        return m_sourcePoint;
    case kTaxiFlyingWithSoldiers:
        return m_sourcePoint + (m_targetPoint - m_sourcePoint) * u;
    case kTaxiSettingDown:
        return m_targetPoint;
    default:
        return m_targetPoint + (Above(m_targetPoint) - m_targetPoint) * u;
    }
}

Vector3 TaxiVisual::GetVelocity() const
{
    const float duration = m_durations[m_phase];
    if (duration <= 0.0f)
    {
        return Vector3();
    }
    switch (m_phase)
    {
    case kTaxiFlyingToSource:
        return (m_sourcePoint - Above(m_sourcePoint)) * (1.0f / duration);
    case kTaxiFlyingWithSoldiers:
        return (m_targetPoint - m_sourcePoint) * (1.0f / duration);
    case kTaxiFlyingAway:
        return (Above(m_targetPoint) - m_targetPoint) * (1.0f / duration);
    default:
        return Vector3();
    }
}
