// Pointer events, button clips and hit tests of GFxMovieView.
#include "Movie/GFxMovieView.h"
#include "Movie/MovieRenderer.h"

#include <algorithm>
#include <string_view>

namespace
{
bool HasViewport(const GViewport& viewport)
{
    return viewport.width > 0 && viewport.height > 0;
}
} // namespace

void GFxMovieView::ToStage(float x, float y, float& stageX, float& stageY) const
{
    if (!HasViewport(m_viewport))
    {
        stageX = x;
        stageY = y;
        return;
    }
    // The whole stage is shown, scaled evenly (in physical units) to fit and centred.
    const MovieStageMapping mapping = MapStageToViewport(m_viewport, static_cast<float>(m_data->stageWidth),
                                                         static_cast<float>(m_data->stageHeight));
    stageX = (x - mapping.offsetX) / mapping.scaleX;
    stageY = (y - mapping.offsetY) / mapping.scaleY;
}

GRectF GFxMovieView::GetVisibleFrameRect() const
{
    GRectF rect;
    if (!HasViewport(m_viewport))
    {
        rect.right = static_cast<float>(m_data->stageWidth);
        rect.bottom = static_cast<float>(m_data->stageHeight);
        return rect;
    }
    ToStage(static_cast<float>(m_viewport.left), static_cast<float>(m_viewport.top), rect.left, rect.top);
    ToStage(static_cast<float>(m_viewport.left + m_viewport.width),
            static_cast<float>(m_viewport.top + m_viewport.height), rect.right, rect.bottom);
    return rect;
}

namespace
{
// Whether the shape, at the size it is drawn, covers the point (in its clip's units).
bool ShapeCovers(const ClipShape& shape, float x, float y)
{
    const MovieAsset& asset = *shape.asset;
    if (asset.kind == kMovieAssetRectangle && asset.rectangle.alpha == 0)
    {
        return false;
    }
    if (asset.kind != kMovieAssetRectangle && asset.kind != kMovieAssetImage)
    {
        return false;
    }
    const bool rectangle = asset.kind == kMovieAssetRectangle;
    const float left = shape.x + (rectangle ? asset.rectangle.x : asset.image.x);
    const float top = shape.y + (rectangle ? asset.rectangle.y : asset.image.y);
    const float width =
        shape.width > 0.0f ? shape.width : (rectangle ? asset.rectangle.width : asset.image.width);
    const float height =
        shape.height > 0.0f ? shape.height : (rectangle ? asset.rectangle.height : asset.image.height);
    return x >= left && y >= top && x < left + width && y < top + height;
}
} // namespace

// x and y are in the units of the clip's parent (the stage for the root), placed and scaled as
// the renderer draws them.
MovieClip* GFxMovieView::ContentAt(MovieClip& clip, float x, float y)
{
    if (!clip.m_visible || clip.m_hitTestDisable)
    {
        return nullptr;
    }
    float localX = x;
    float localY = y;
    if (clip.GetParent() != nullptr)
    {
        if (clip.m_scaleX == 0.0f || clip.m_scaleY == 0.0f)
        {
            return nullptr;
        }
        localX = (x - clip.m_x) / clip.m_scaleX;
        localY = (y - clip.m_y) / clip.m_scaleY;
    }
    MovieClip* hit = nullptr;
    if (clip.m_symbol != nullptr)
    {
        for (const ClipShape& shape : clip.m_symbol->shapes)
        {
            if (ShapeCovers(shape, localX, localY))
            {
                hit = &clip;
            }
        }
    }
    // Later children lie on top of earlier ones and of the clip's own shapes.
    for (auto& child : clip.m_children)
    {
        if (MovieClip* found = ContentAt(*child, localX, localY))
        {
            hit = found;
        }
    }
    return hit;
}

namespace
{
// The middle of the first drawn shapes at or below the clip, in the clip's units.
bool ShapeMiddle(const MovieClip& clip, float& x, float& y)
{
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    if (clip.GetShapeBox(left, top, right, bottom))
    {
        x = (left + right) * 0.5f;
        y = (top + bottom) * 0.5f;
        return true;
    }
    for (const auto& child : clip.m_children)
    {
        if (child->m_visible && ShapeMiddle(*child, x, y))
        {
            x = child->m_x + x * child->m_scaleX;
            y = child->m_y + y * child->m_scaleY;
            return true;
        }
    }
    return false;
}
} // namespace

namespace
{
// The first clip of that name at or below the clip, in drawing order, that is shown and drawn;
// any of that name when `placed` is false.
const MovieClip* FindNamed(const MovieClip& clip, std::string_view name, bool placed)
{
    for (const auto& child : clip.m_children)
    {
        float x = 0.0f;
        float y = 0.0f;
        if (child->GetName() == name && (!placed || (child->IsShown() && ShapeMiddle(*child, x, y))))
        {
            return child.get();
        }
        if (const MovieClip* found = FindNamed(*child, name, placed))
        {
            return found;
        }
    }
    return nullptr;
}

bool IsBareName(const char* path)
{
    return path != nullptr && std::string_view(path).find('.') == std::string_view::npos;
}
} // namespace

bool GFxMovieView::HasClip(const char* path) const
{
    return FindClip(path) != nullptr || (IsBareName(path) && FindNamed(*m_root, path, false) != nullptr);
}

bool GFxMovieView::FindClipPoint(const char* path, float& x, float& y) const
{
    const MovieClip* clip = FindClip(path);
    float localX = 0.0f;
    float localY = 0.0f;
    if (clip == nullptr && IsBareName(path))
    {
        clip = FindNamed(*m_root, path, true);
    }
    if (clip == nullptr || !clip->IsShown() || !ShapeMiddle(*clip, localX, localY))
    {
        return false;
    }
    // Up through the parents to the stage, as the renderer places and scales each clip.
    for (const MovieClip* c = clip; c->GetParent() != nullptr; c = c->GetParent())
    {
        localX = c->m_x + localX * c->m_scaleX;
        localY = c->m_y + localY * c->m_scaleY;
    }
    if (!HasViewport(m_viewport))
    {
        x = localX;
        y = localY;
        return true;
    }
    const MovieStageMapping mapping = MapStageToViewport(m_viewport, static_cast<float>(m_data->stageWidth),
                                                         static_cast<float>(m_data->stageHeight));
    x = localX * mapping.scaleX + mapping.offsetX;
    y = localY * mapping.scaleY + mapping.offsetY;
    return true;
}

bool GFxMovieView::HitTest(float x, float y, int kind)
{
    if (kind != HitTest_ShapesNoInvisible)
    {
        return false;
    }
    float stageX = 0.0f;
    float stageY = 0.0f;
    ToStage(x, y, stageX, stageY);
    return ContentAt(*m_root, stageX, stageY) != nullptr;
}

MovieClip* GFxMovieView::ButtonAt(float x, float y)
{
    for (MovieClip* clip = ContentAt(*m_root, x, y); clip != nullptr; clip = clip->GetParent())
    {
        if (clip->m_symbol != nullptr && clip->m_symbol->button)
        {
            return clip;
        }
    }
    return nullptr;
}

void GFxMovieView::FireButton(std::vector<std::pair<const char*, std::string>>& commands, const char* command,
                              uint32_t id) const
{
    if (MovieClip* clip = FindClipById(id))
    {
        commands.emplace_back(command, clip->GetName());
    }
}

void GFxMovieView::HandleEvent(const GFxMouseEvent& event)
{
    const SharedPtr<GFxMovieView> keep = KeepAlive();
    float x = 0.0f;
    float y = 0.0f;
    ToStage(event.x, event.y, x, y);
    MovieClip* under = ButtonAt(x, y);
    const uint32_t underId = under != nullptr ? under->GetId() : 0;

    // The state changes first; the commands go out afterwards, so a handler that changes frames
    // or sends further events sees a consistent view.
    std::vector<std::pair<const char*, std::string>> commands;
    auto hover = [&]()
    {
        if (underId == m_hovered)
        {
            return;
        }
        if (m_hovered != 0)
        {
            FireButton(commands, "ButtonRolledOut", m_hovered);
        }
        m_hovered = underId;
        if (m_hovered != 0)
        {
            FireButton(commands, "ButtonRolledOver", m_hovered);
        }
    };

    switch (event.type)
    {
    case GFxEvent_MouseMove:
        // A held button neither rolls out nor lets another roll over until it is released.
        if (m_pressed == 0)
        {
            hover();
        }
        break;
    case GFxEvent_MouseDown:
        if (m_pressed == 0)
        {
            hover();
            if (underId != 0)
            {
                m_pressed = underId;
                FireButton(commands, "ButtonPressed", underId);
            }
        }
        break;
    case GFxEvent_MouseUp:
        if (m_pressed != 0)
        {
            const uint32_t pressed = m_pressed;
            m_pressed = 0;
            if (pressed == underId)
            {
                FireButton(commands, "ButtonReleased", pressed);
            }
            else
            {
                FireButton(commands, "ButtonReleasedOutside", pressed);
                m_hovered = 0;
                hover();
            }
        }
        break;
    }
    for (const auto& [command, name] : commands)
    {
        if (IsReleased(keep))
        {
            return;
        }
        FireCommand(command, name.c_str());
    }
}
