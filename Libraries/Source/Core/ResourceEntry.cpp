/*
 * Deletes the entry when the count falls from 1, so counted entries must come from new.
 */
#include "Core/ResourceEntry.h"

void ResourceEntry::Release()
{
    if (m_refCount-- == 1)
    {
        delete this;
    }
}
