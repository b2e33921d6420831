#pragma once
// The display list of a running movie: clips made from symbols, each with its own timeline,
// placed and removed by the frames of its parent; text fields are clips without a timeline.

#include "Movie/MovieFile.h"

#include "Core/WideString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

constexpr uint32_t kLastFrame = 0xFFFFFFFFu;

struct ClipPlacement
{
    std::string name;
    std::string symbolName;
    const struct ClipSymbol* symbol = nullptr;
    bool textField = false;
    std::string text;
    uint32_t from = 1;
    uint32_t to = kLastFrame;
    float x = 0.0f;
    float y = 0.0f;
    float scale = 1.0f;
    float alpha = 1.0f;
    bool visible = true;
    // Text fields: the font name (looked up in the font map), size and colour (0xRRGGBB) in movie
    // units, alignment, and the width lines wrap at (0: no wrapping, the field starts at x).
    std::string font = "$NormalFont";
    float size = 20.0f;
    uint32_t colour = 0xFFFFFF;
    enum Align : uint8_t
    {
        kAlignLeft,
        kAlignCentre,
        kAlignRight,
    } align = kAlignLeft;
    float width = 0.0f;
};

struct ClipShape
{
    const MovieAsset* asset = nullptr;
    float x = 0.0f;
    float y = 0.0f;
    // Drawn size; 0 keeps the art's own.
    float width = 0.0f;
    float height = 0.0f;
    // Nine-slice inset in movie units: the corners keep their size, edges and centre stretch.
    float slice = 0.0f;
};

struct ClipSymbol
{
    std::string name;
    uint32_t frames = 1;
    bool button = false;
    bool playing = true;
    MovieNameMap<uint32_t> labels;
    std::vector<ClipPlacement> children;
    std::vector<ClipShape> shapes;
    // Frame number to the script host's handle of the function run on entering it.
    std::unordered_map<uint32_t, int> scripts;

    // 0 when the label is unknown.
    uint32_t FindLabel(std::string_view label) const;
    // The script handle of a frame, or -1.
    int FindScript(uint32_t frame) const;
};

class MovieClip
{
public:
    MovieClip(uint32_t id, const std::string& name, MovieClip* parent)
        : m_id(id), m_name(name), m_parent(parent)
    {
    }
    MovieClip(const MovieClip&) = delete;
    MovieClip& operator=(const MovieClip&) = delete;

    uint32_t GetId() const { return m_id; }
    const std::string& GetName() const { return m_name; }
    MovieClip* GetParent() const { return m_parent; }
    // "_root.a.b" for clip b in clip a.
    std::string GetPath() const;
    // The first child of that name in placement order.
    MovieClip* FindChild(std::string_view name) const;
    // Rebuilds the name lookup after the children changed.
    void IndexChildren();
    uint32_t GetTotalFrames() const { return m_symbol != nullptr ? m_symbol->frames : 1; }
    // Visible itself and every parent visible.
    bool IsShown() const;
    // The box around the clip's own drawn shapes, in its units; false without any.
    bool GetShapeBox(float& left, float& top, float& right, float& bottom) const;
    // Position in movie coordinates.
    float GetStageX() const;
    float GetStageY() const;

    const ClipSymbol* m_symbol = nullptr;
    int m_placement = -1;
    bool m_textField = false;
    std::string m_text;
    WideString m_displayText;
    uint32_t m_frame = 1;
    bool m_playing = false;
    bool m_visible = true;
    // Set by the script: the clip and its children are drawn but never under the pointer, so
    // clicks pass through to whatever lies beneath (labels floating over a board).
    bool m_hitTestDisable = false;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    // 0 to 1, multiplied down the display list.
    float m_alpha = 1.0f;
    // The placement this clip was made from, or null for the root.
    const ClipPlacement* GetPlacement() const;
    // The frame has changed (or the clip is new) and its children and script are not done yet.
    bool m_entered = true;
    // In placement order, which is also their drawing order.
    std::vector<std::unique_ptr<MovieClip>> m_children;
    std::unordered_map<std::string_view, MovieClip*> m_childNames;
    // Bytes counted against the movie's memory cap for this clip and its text.
    size_t m_heldBytes = 0;
    // The script host's handle of this clip's script object.
    void* m_scriptSlot = nullptr;
    int m_scriptRef = -1;

private:
    uint32_t m_id;
    std::string m_name;
    MovieClip* m_parent;
};
