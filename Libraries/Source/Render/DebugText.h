// Development text on top of the frame: a monospaced font built into the program, text collected
// as glyph quads during the frame and drawn in one call, a word-wrapping text box and named
// overlay panels. Text is placed in a virtual screen 1 unit high (480 font pixels) and as many units
// wide as the bound target's aspect ratio, with (0, 0) at the top left.
#pragma once

#include "Core/Colour.h"
#include "Core/HashedName.h"
#include "Core/SharedPtr.h"
#include "Core/String.h"
#include "Core/Vector.h"
#include "Core/Vector2.h"
#include "Render/RenderDevice.h"

#include <cstddef>
#include <cstdint>

class Texture;

// One glyph of the table: its rectangle on the page, offsets and advance in font pixels.
struct GlyphRecord
{
    uint32_t id = 0;
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    int16_t xOffset = 0;
    int16_t yOffset = 0;
    int16_t xAdvance = 0;
    uint8_t page = 0;
    uint8_t channel = 0;
};

// The glyph table of the binary block format, version 3: "BMF" 3, then blocks {type, u32 size, data}.
// Block 1 holds the face, block 2 the line metrics and page size, block 4 the 20-byte glyph records
// (ids below 256); other blocks are skipped.
class GlyphTable
{
public:
    static constexpr int16_t kCharacterFallback = 'x';

    // False, with the table as it was, when the bytes are not such a table (a block running past
    // the end, a short info or common block, a glyph block not a multiple of 20 bytes, an id of 256
    // or more, a missing info, common or glyph block).
    bool Read(const uint8_t* data, std::size_t size);

    // The record of the character code's low byte; one without a record uses 'x'.
    const GlyphRecord& Lookup(uint32_t character) const;
    bool HasRecord(uint32_t id) const { return id < 256 && m_present[id]; }
    uint32_t GetRecordCount() const { return m_recordCount; }

    int16_t GetFontSize() const { return m_fontSize; }
    const String& GetFaceName() const { return m_faceName; }
    uint16_t GetLineHeight() const { return m_lineHeight; }
    uint16_t GetBase() const { return m_base; }
    uint16_t GetPageWidth() const { return m_pageWidth; }
    uint16_t GetPageHeight() const { return m_pageHeight; }
    uint16_t GetPageCount() const { return m_pageCount; }

private:
    GlyphRecord m_records[256];
    bool m_present[256] = {};
    uint32_t m_recordCount = 0;
    int16_t m_fontSize = 0;
    String m_faceName;
    uint16_t m_lineHeight = 0;
    uint16_t m_base = 0;
    uint16_t m_pageWidth = 0;
    uint16_t m_pageHeight = 0;
    uint16_t m_pageCount = 0;
};

// The built-in font's bytes: a 256 × 256 DXT1 DDS with 9 levels, and its glyph table.
const uint8_t* GetDevelopmentFontImage(std::size_t& size);
const uint8_t* GetDevelopmentFontGlyphs(std::size_t& size);

// The built-in font as a texture and its glyph table.
class DevelopmentFont
{
public:
    // Fatal (1230 and the kind) when the built-in bytes cannot be made into the texture and table.
    explicit DevelopmentFont(RenderDevice& device);
    ~DevelopmentFont();
    DevelopmentFont(const DevelopmentFont&) = delete;
    DevelopmentFont& operator=(const DevelopmentFont&) = delete;

    Texture* GetTexture() const { return m_texture; }
    uint32_t GetImageWidth() const { return m_imageWidth; }
    uint32_t GetImageHeight() const { return m_imageHeight; }
    uint32_t GetImageLevels() const { return m_imageLevels; }
    const GlyphTable& GetGlyphs() const { return m_glyphs; }

private:
    Texture* m_texture = nullptr;
    uint32_t m_imageWidth = 0;
    uint32_t m_imageHeight = 0;
    uint32_t m_imageLevels = 0;
    GlyphTable m_glyphs;
};

// 24 bytes: clip-space position (z 0), packed ARGB colour, texture coordinates.
struct DebugTextVertex
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    uint32_t colour = 0;
    float u = 0.0f;
    float v = 0.0f;
};
static_assert(sizeof(DebugTextVertex) == 24);

// One glyph's corners in virtual-screen units and their texture coordinates.
struct GlyphQuad
{
    Vector2 topLeft, topRight, bottomLeft, bottomRight;
    Vector2 uvTopLeft, uvBottomRight;
};

constexpr uint32_t kDebugTextVertexMask = 21;
constexpr uint32_t kDebugTextRenderStateWord = 0x0B;
constexpr std::size_t kDebugTextReservedVertices = 6000;

class DebugText
{
public:
    explicit DebugText(RenderDevice& device);
    virtual ~DebugText();
    DebugText(const DebugText&) = delete;
    DebugText& operator=(const DebugText&) = delete;

    virtual RenderDevice& GetDevice();
    virtual DevelopmentFont& GetFont();
    // Six vertices, two triangles (top-left, top-right, bottom-right), (top-left, bottom-right,
    // bottom-left), in clip space for the bound target's aspect.
    virtual void AddGlyphQuad(const GlyphQuad& quad, const Colour& colour);
    // Draws what was collected in one call and empties the list, leaving the device's state as it was.
    virtual void Flush();
    virtual PresentResult Present();

    const Vector<DebugTextVertex>& GetVertices() const { return m_vertices; }

private:
    RenderDevice& m_device;
    ShaderSet m_shaders;
    DevelopmentFont m_font;
    Vector<DebugTextVertex> m_vertices;
};

// keepFatalHandler 0 also makes the error screen the FatalError handler; the screen always becomes
// the handler of non-fatal errors.
void CreateDebugText(RenderDevice& device, bool unused, int32_t keepFatalHandler);
// Every overlay panel, then the text; the error screen stops handling errors.
void DestroyDebugText();
// Null outside CreateDebugText ... DestroyDebugText.
DebugText* GetDebugText();

// Anchor modes per axis: 0 from the top or left, 1 centred, 2 from the bottom or right. Alignments
// inside the box: 0 start, 1 centre, 2 end. Only collects vertices.
void DrawDebugText(const String& text, const Colour& colour, float size, const Vector2& position, uint32_t anchorX,
                   uint32_t anchorY, const Vector2& box, uint32_t alignX, uint32_t alignY);
void FlushDebugText();
// Width over height of the device's bound target (the back buffer when none is bound).
float GetDebugTextAspect();

// Sum of the characters' advances, and the height of a line, at the size.
float GetDebugTextWidth(const String& text, float size);
float GetDebugTextLineHeight(float size);

class DebugTextBox
{
public:
    DebugTextBox(float x, float y, float width, float height, float lineSpacing, float textSize);

    // Wraps inside the box's width, breaking anywhere (even inside a word).
    void AddLine(const String& text);
    void Clear();
    void ScrollUp();
    void SetAutoScroll(bool autoScroll) { m_autoScroll = autoScroll; }
    bool GetAutoScroll() const { return m_autoScroll; }
    void Draw();

    const Vector<String>& GetLines() const { return m_lines; }
    uint32_t GetFirstVisibleLine() const { return m_firstVisibleLine; }
    uint32_t GetVisibleLineCount() const { return m_visibleLineCount; }
    float GetLineHeight() const { return m_lineHeight; }
    float GetHeight() const { return m_height; }

private:
    float m_x;
    float m_y;
    float m_width;
    float m_height;
    float m_textSize;
    uint32_t m_firstVisibleLine = 0;
    float m_lineHeight;
    uint32_t m_visibleLineCount;
    Vector<String> m_lines;
    bool m_autoScroll = false;
};

// What an overlay panel shows beside a label.
class DebugValueSource
{
public:
    virtual ~DebugValueSource() = default;
    virtual String GetValueText() const = 0;
};

class DebugPanel
{
public:
    DebugPanel(const String& name, float x, float y, float width, float height);

    void AddEntry(const String& label, const SharedPtr<DebugValueSource>& source);
    // The entry's source; an empty pointer when no entry has the label.
    SharedPtr<DebugValueSource> FindEntry(const String& label) const;
    void SetShowTitle(bool show) { m_showTitle = show; }
    const String& GetName() const { return m_name; }
    DebugTextBox& GetBox() { return m_box; }
    // Clears the box, fills it with the title (when shown) and "label: value" lines, draws it.
    void Draw();

private:
    struct Entry
    {
        String label;
        SharedPtr<DebugValueSource> source;
    };
    String m_name;
    Vector<Entry> m_entries;
    DebugTextBox m_box;
    bool m_showTitle = false;
};

// The panels, keyed by the hash of their names; the table owns them. Adding a name held before
// replaces that panel.
void AddDebugPanel(DebugPanel* panel);
void RemoveDebugPanel(HashedName name);
bool HasDebugPanel(HashedName name);
DebugPanel* GetDebugPanel(HashedName name);
void DrawDebugPanels();
void DestroyDebugPanels();
