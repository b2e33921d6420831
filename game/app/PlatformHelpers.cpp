/*
 * Answers every language query with the fixed number 1.
 */
#include "app/PlatformHelpers.h"

int32_t GetGameLanguage()
{
    return 1;
}
