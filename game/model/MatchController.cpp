#include "model/MatchController.h"

#include "model/MatchSession.h"

MatchController::MatchController(const MatchSetupRecord& record) : m_setupRecord(record) {}

MatchController::~MatchController()
{
    delete m_session;
}

void MatchController::SetMatchSession(MatchSession* session)
{
    if (session == m_session)
    {
        return;
    }
    delete m_session;
    m_session = session;
}
