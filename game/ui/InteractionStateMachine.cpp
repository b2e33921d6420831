/*
 * Applies interaction-state switches: a requested one waits for Update, while an immediate one
 * also cancels any pending request.
 */
#include "ui/InteractionStateMachine.h"

void InteractionStateMachine::Update()
{
    ++m_updates;
    if (m_requested != kNoState)
    {
        m_current = m_requested;
        m_requested = kNoState;
    }
}

void InteractionStateMachine::SwitchStateNow(int32_t state)
{
    m_requested = kNoState;
    m_current = state;
}
