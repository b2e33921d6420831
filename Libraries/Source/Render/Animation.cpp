#include "Render/Animation.h"

const AnimationTrack* Animation::FindTrack(uint64_t trackId) const
{
    for (uint32_t i = 0; i < m_tracks.Size(); ++i)
    {
        if (m_tracks.At(i).trackId == trackId)
        {
            return &m_tracks.At(i);
        }
    }
    return nullptr;
}
