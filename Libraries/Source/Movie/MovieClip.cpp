/*
 * Answers questions about the tree of clips: names and paths, visibility, position and the extent
 * of drawn shapes. Paths, stage positions and visibility are worked out by walking up the parents
 * on every call, so nothing goes stale when a clip moves. Child lookup instead relies on an index,
 * which must be rebuilt after the children change and before the next search.
 */
#include "Movie/MovieClip.h"

#include <algorithm>

uint32_t ClipSymbol::FindLabel(std::string_view label) const
{
    auto found = labels.find(label);
    // Frames count from 1, which leaves 0 free to mean unknown.
    return found != labels.end() ? found->second : 0;
}

int ClipSymbol::FindScript(uint32_t frame) const
{
    auto found = scripts.find(frame);
    return found != scripts.end() ? found->second : -1;
}

std::string MovieClip::GetPath() const
{
    if (m_parent == nullptr)
    {
        return "_root";
    }
    return m_parent->GetPath() + "." + m_name;
}

MovieClip* MovieClip::FindChild(std::string_view name) const
{
    auto found = m_childNames.find(name);
    return found != m_childNames.end() ? found->second : nullptr;
}

void MovieClip::IndexChildren()
{
    // The keys are views into the children's own names, so an entry must not be used once its clip
    // is gone.
    m_childNames.clear();
    for (const auto& child : m_children)
    {
        // The first of a name keeps it.
        m_childNames.emplace(child->m_name, child.get());
    }
}

bool MovieClip::GetShapeBox(float& left, float& top, float& right, float& bottom) const
{
    if (m_symbol == nullptr || m_symbol->shapes.empty())
    {
        return false;
    }
    bool any = false;
    for (const ClipShape& shape : m_symbol->shapes)
    {
        const MovieAsset& asset = *shape.asset;
        if (asset.kind != kMovieAssetRectangle && asset.kind != kMovieAssetImage)
        {
            continue;
        }
        const bool rectangle = asset.kind == kMovieAssetRectangle;
        const float x = shape.x + (rectangle ? asset.rectangle.x : asset.image.x);
        const float y = shape.y + (rectangle ? asset.rectangle.y : asset.image.y);
        // A shape's own size wins when positive: width 0 with art 64 wide gives 64.
        const float w = shape.width > 0.0f ? shape.width : (rectangle ? asset.rectangle.width : asset.image.width);
        const float h = shape.height > 0.0f ? shape.height : (rectangle ? asset.rectangle.height : asset.image.height);
        left = any ? std::min(left, x) : x;
        top = any ? std::min(top, y) : y;
        right = any ? std::max(right, x + w) : x + w;
        bottom = any ? std::max(bottom, y + h) : y + h;
        any = true;
    }
    return any;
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
    // Only offsets add up, not scales: a child at 10 in a parent at 100 gives 110.
    return m_parent != nullptr ? m_parent->GetStageX() + m_x : m_x;
}

float MovieClip::GetStageY() const
{
    return m_parent != nullptr ? m_parent->GetStageY() + m_y : m_y;
}

const ClipPlacement* MovieClip::GetPlacement() const
{
    if (m_parent == nullptr || m_parent->m_symbol == nullptr || m_placement < 0 ||
        static_cast<size_t>(m_placement) >= m_parent->m_symbol->children.size())
    {
        return nullptr;
    }
    // Points into the parent symbol's vector, so it is valid only until that vector changes.
    return &m_parent->m_symbol->children[static_cast<size_t>(m_placement)];
}
