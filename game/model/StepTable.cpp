#include "model/StepTable.h"

#include "model/SessionProperties.h"

int32_t LookUpStepTable(const StepTable& table, uint32_t key)
{
    const int32_t count = static_cast<int32_t>(table.Size());
    if (count < 2)
    {
        return 0;
    }
    // An odd count starts the walk one entry earlier, so the last entry serves as a value.
    for (int32_t i = count - 2; i >= 0; i -= 2)
    {
        if (static_cast<uint32_t>(table.At(i)) <= key)
        {
            const int32_t value = table.At(i + 1);
            return value != 0 ? value : table.At(1);
        }
    }
    return table.At(1);
}

int32_t LookUpStepTable(uint32_t key)
{
    return LookUpStepTable(g_sessionProperties->m_turnIncome, key);
}
