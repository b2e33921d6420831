#pragma once
// The match controller of a headless run: each update lasts the frame time its driver sets, not the
// wall clock's.
#include "match/MatchController.h"

class FixedFrameController : public MatchController
{
public:
    explicit FixedFrameController(const MatchSetupRecord& record) : MatchController(record) {}
    float GetFrameSeconds() const override { return m_frameSeconds; }
    void SetFrameSeconds(float seconds) { m_frameSeconds = seconds; }

private:
    float m_frameSeconds = 0.0f;
};
