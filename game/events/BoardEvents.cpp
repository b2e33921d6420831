/*
 * Connects each board event to the action that plays it out. The constructors fix the event type
 * and store their arguments unchecked. CreateAction follows one of two patterns: the camera and
 * harvest events hand themselves to the action, while the drop and collapse events hand over
 * stored values.
 */
#include "events/BoardEvents.h"

#include "events/CollapseActions.h"
#include "events/DropActions.h"
#include "events/EventTypes.h"
#include "events/HarvestActions.h"
#include "events/SelectionActions.h"

CameraMoveEvent::CameraMoveEvent(const Vector3& startPosition, const Vector3& endPosition)
    : GameEvent(kCameraMoveEvent), m_startPosition(startPosition), m_endPosition(endPosition)
{
}

GameAction* CameraMoveEvent::CreateAction()
{
    return new CameraMoveAction(*this);
}

HarvestTileEvent::HarvestTileEvent(int32_t tileIndex) : GameEvent(kHarvestTileEvent), m_tileIndex(tileIndex)
{
}

GameAction* HarvestTileEvent::CreateAction()
{
    return new HarvestTileAction(*this);
}

// Carries nothing but its type, so the action has to work out by itself what to harvest.
AutoHarvestEvent::AutoHarvestEvent() : GameEvent(kAutoHarvestEvent) {}

GameAction* AutoHarvestEvent::CreateAction()
{
    return new AutoHarvestAction(*this);
}

TileCollapseEvent::TileCollapseEvent(int32_t tileIndex, int32_t faction, bool chain)
    : GameEvent(kTileCollapseEvent), m_tileIndex(tileIndex), m_faction(faction), m_chain(chain)
{
}

GameAction* TileCollapseEvent::CreateAction()
{
    // The last two arguments are constants, so a collapse started from this event always gets 0.0f
    // and false there, whatever the event holds.
    return new TileCollapseAction(m_tileIndex, m_faction, m_chain, 0.0f, false);
}

TileLayerDropEvent::TileLayerDropEvent(int32_t tileIndex, int32_t faction, bool chain, bool delayed)
    : GameEvent(kTileLayerDropEvent), m_tileIndex(tileIndex), m_faction(faction), m_chain(chain),
      m_delayed(delayed)
{
}

GameAction* TileLayerDropEvent::CreateAction()
{
    return new TileDropAction(m_tileIndex, m_faction, m_delayed);
}

SequencedCollapseEvent::SequencedCollapseEvent(int32_t tileIndex, bool chained, float delay)
    : GameEvent(kSequencedCollapseEvent), m_tileIndex(tileIndex), m_chained(chained), m_delay(delay)
{
}

GameAction* SequencedCollapseEvent::CreateAction()
{
    // All three stored values are handed over unchanged, so the delay is decided by whoever makes
    // the event.
    return new SequencedCollapseAction(m_tileIndex, m_chained, m_delay);
}

TileDamageEvent::TileDamageEvent(int32_t tileIndex, bool chained, float delay, int32_t clipKind)
    : GameEvent(kTileDamageEvent), m_tileIndex(tileIndex), m_chained(chained), m_delay(delay),
      m_clipKind(clipKind)
{
}

GameAction* TileDamageEvent::CreateAction()
{
    return new TileDamageDropAction(m_tileIndex, m_clipKind);
}

ChainTileCollapseEvent::ChainTileCollapseEvent(int32_t tileIndex, int32_t faction, bool final)
    : GameEvent(kChainTileCollapseEvent), m_tileIndex(tileIndex), m_faction(faction), m_final(final)
{
}

GameAction* ChainTileCollapseEvent::CreateAction()
{
    // ChainCollapseAction belongs to this event, not to the similarly named ChainCollapseEvent.
    return new ChainCollapseAction(m_tileIndex, m_faction, m_final);
}

ChainCollapseEvent::ChainCollapseEvent(int32_t tileIndex, int32_t faction, bool final)
    : GameEvent(kChainCollapseEvent), m_tileIndex(tileIndex), m_faction(faction), m_final(final)
{
}

GameAction* ChainCollapseEvent::CreateAction()
{
    // ChainCollapseEvent starts the power harvest drop, so its action can't be found by matching
    // class names.
    return new PowerHarvestDropAction(m_tileIndex, m_faction);
}
