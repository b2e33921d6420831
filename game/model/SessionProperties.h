/*
 * Holds the match-wide settings in one serialisable record and offers them through free functions
 * that read the global instance. Rule code calls those functions instead of touching the record,
 * so the global must point to a loaded record before the first call. Until values are loaded, the
 * numbers are 0 and the switches off.
 */
#pragma once
// Match-rule record "session": the income table, taxi limits, elimination bonuses, trophy
// checks and the tutorial's timings and income.

#include <cstdint>

#include "Core/Serialisable.h"
#include "model/RecordKeyAccess.h"

#include "model/StepTable.h"

// The class passes itself to RecordKeyAccess, whose GetKey and SetKey cast back to it to reach a
// member.
class SessionProperties : public Serialisable, public RecordKeyAccess<SessionProperties>
{
public:
    explicit SessionProperties(uint64_t id = 0);
    ~SessionProperties() override;

    // Class "session", below the Serialisable descriptor (the after-load pass finds Serialisables by it).
    static TypeDescriptor& Descriptor();
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }

    float m_turnDuration = 0.0f;
    // Flat pairs of threshold and value, read by LookUpStepTable. With 0, 10, 5, 20, a key of 7
    // gives 20 and a key of 3 gives 10.
    StepTable m_turnIncome;
    // CanBuildTaxi requires counts below both limits, so the default of 0 allows no taxi at all.
    int32_t m_maximumTaxies = 0;
    int32_t m_maximumTaxiesInTurn = 0;
    float m_battleFormulaFactor = 0.0f;
    float m_battleFormulaOffset = 0.0f;
    bool m_enableCreditsEliminationBonus = false;
    bool m_enableTilesEliminationBonus = false;
    bool m_enableTaxiesEliminationBonus = false;
    bool m_enableAiCheckForTrophies = false;
    bool m_enableRankedMatchCheckForTrophies = false;
    bool m_enableAiCheckForTitles = false;
    float m_tutorialTimeAfterPopup = 0.0f;
    float m_tutorialTimeAfterTask = 0.0f;
    float m_tutorialTimeAfterCompletion = 0.0f;
    int32_t m_tutorialTurnIncome = 0;
};

// The accessors below dereference this without a null check.
extern SessionProperties* g_sessionProperties;

inline float GetSessionTurnDuration()
{
    return g_sessionProperties->m_turnDuration;
}
// Returns a reference into the record, so it must not be kept beyond the record's life.
inline const StepTable& GetSessionTurnIncome()
{
    return g_sessionProperties->m_turnIncome;
}
inline int32_t GetSessionMaximumTaxies()
{
    return g_sessionProperties->m_maximumTaxies;
}
inline int32_t GetSessionMaximumTaxiesInTurn()
{
    return g_sessionProperties->m_maximumTaxiesInTurn;
}
inline float GetSessionBattleFormulaFactor()
{
    return g_sessionProperties->m_battleFormulaFactor;
}
inline float GetSessionBattleFormulaOffset()
{
    return g_sessionProperties->m_battleFormulaOffset;
}
inline bool GetSessionEnableCreditsEliminationBonus()
{
    return g_sessionProperties->m_enableCreditsEliminationBonus;
}
inline bool GetSessionEnableTilesEliminationBonus()
{
    return g_sessionProperties->m_enableTilesEliminationBonus;
}
inline bool GetSessionEnableTaxiesEliminationBonus()
{
    return g_sessionProperties->m_enableTaxiesEliminationBonus;
}
inline bool GetSessionEnableAiCheckForTrophies()
{
    return g_sessionProperties->m_enableAiCheckForTrophies;
}
inline bool GetSessionEnableRankedMatchCheckForTrophies()
{
    return g_sessionProperties->m_enableRankedMatchCheckForTrophies;
}
inline bool GetSessionEnableAiCheckForTitles()
{
    return g_sessionProperties->m_enableAiCheckForTitles;
}
inline float GetSessionTutorialTimeAfterPopup()
{
    return g_sessionProperties->m_tutorialTimeAfterPopup;
}
inline float GetSessionTutorialTimeAfterTask()
{
    return g_sessionProperties->m_tutorialTimeAfterTask;
}
inline float GetSessionTutorialTimeAfterCompletion()
{
    return g_sessionProperties->m_tutorialTimeAfterCompletion;
}
inline int32_t GetSessionTutorialTurnIncome()
{
    return g_sessionProperties->m_tutorialTurnIncome;
}
