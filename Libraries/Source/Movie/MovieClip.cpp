#include "Movie/MovieClip.h"

uint32_t ClipSymbol::FindLabel(const std::string& label) const
{
    for (const auto& entry : labels)
    {
        if (entry.first == label)
        {
            return entry.second;
        }
    }
    return 0;
}

int ClipSymbol::FindScript(uint32_t frame) const
{
    for (const auto& entry : scripts)
    {
        if (entry.first == frame)
        {
            return entry.second;
        }
    }
    return -1;
}

std::string MovieClip::GetPath() const
{
    if (m_parent == nullptr)
    {
        return "_root";
    }
    return m_parent->GetPath() + "." + m_name;
}

MovieClip* MovieClip::FindChild(const std::string& name) const
{
    for (const auto& child : m_children)
    {
        if (child->m_name == name)
        {
            return child.get();
        }
    }
    return nullptr;
}

bool MovieClip::IsShown() const
{
    for (const MovieClip* clip = this; clip != nullptr; clip = clip->m_parent)
    {
        if (!clip->m_visible)
        {
            return false;
        }
    }
    return true;
}

float MovieClip::GetStageX() const
{
    return m_parent != nullptr ? m_parent->GetStageX() + m_x : m_x;
}

float MovieClip::GetStageY() const
{
    return m_parent != nullptr ? m_parent->GetStageY() + m_y : m_y;
}
