/*
 * Draws text over the screen with a font built into the program. DrawDebugText places one quad per
 * character, AddGlyphQuad turns it into vertices, and Flush draws the batch in one call and puts
 * the device state back, so text shows only after a flush. The object in g_debugText holds the
 * font, shaders and batch; until CreateDebugText has made it, text is not drawn and measures 0.
 * Text boxes wrap their lines and draw through the same path, and panels, owned by g_panels,
 * refill a box with labelled values at each draw.
 */
#include "Render/DebugText.h"

#include "Core/FatalError.h"
#include "Core/Format.h"
#include "Core/HashMap.h"
#include "Core/Vector3.h"
#include "Render/ErrorScreen.h"
#include "Render/RenderTarget.h"
#include "Render/Texture.h"
#include "Render/TextureImage.h"

#include <cstring>

extern const unsigned char kDevelopmentFontDds[];
extern const std::size_t kDevelopmentFontDdsSize;
extern const unsigned char kDevelopmentFontGlyphs[];
extern const std::size_t kDevelopmentFontGlyphsSize;

namespace
{
// Font pixels become fractions of the screen height by size / 480: at size 0.75 a glyph 24 pixels
// high covers 24 × 0.75 / 480 = 0.0375.
constexpr float kVirtualScreenPixels = 480.0f;

const char* const kTextVertexShader = R"(#version 330 core
in vec3 position;
in vec4 colour;
in vec2 texCoord0;
out vec4 vertexColour;
out vec2 uv;
void main()
{
    gl_Position = DeviceClip(vec4(position, 1.0));
    vertexColour = colour;
    uv = texCoord0;
}
)";

// The page holds coverage as grey; red stands for it.
const char* const kTextPixelShader = R"(#version 330 core
uniform sampler2D s0;
in vec4 vertexColour;
in vec2 uv;
out vec4 colour;
void main()
{
    colour = texture(s0, uv).r * vertexColour;
}
)";

DebugText* g_debugText = nullptr;
HashMap<HashedName, DebugPanel*> g_panels;

// Little-endian, read byte by byte so that neither alignment nor the machine's byte order matters:
// 0x34, 0x12 is 0x1234.
uint16_t U16At(const uint8_t* at)
{
    return uint16_t(at[0] | at[1] << 8);
}

// Each byte is widened before shifting, because in a plain int the top byte could reach the sign
// bit.
uint32_t U32At(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// Does not check g_debugText, so callers must.
const GlyphTable& Glyphs()
{
    return g_debugText->GetFont().GetGlyphs();
}

// The cast to uint8_t keeps characters above 127 from turning negative where char is signed.
float Advance(char character, float size)
{
    return float(Glyphs().Lookup(uint8_t(character)).xAdvance) * size / kVirtualScreenPixels;
}
} // namespace

// After a four-byte signature the data is a run of blocks, each a type byte, a 32-bit size and
// that many bytes. Succeeds only if blocks 1, 2 and 4 were all met; when a type repeats, later
// values overwrite earlier ones.
bool GlyphTable::Read(const uint8_t* data, std::size_t size)
{
    if (data == nullptr || size < 4 || std::memcmp(data, "BMF\x03", 4) != 0)
    {
        return false;
    }
    // Read into a table of its own: a refused table leaves this one untouched.
    GlyphTable table;
    bool hasInfo = false;
    bool hasCommon = false;
    bool hasGlyphs = false;
    std::size_t at = 4;
    while (at < size)
    {
        if (size - at < 5)
        {
            return false;
        }
        const uint8_t type = data[at];
        const std::size_t blockSize = U32At(data + at + 1);
        at += 5;
        // Compared with what is left instead of added to at, since a huge size could overflow the
        // sum.
        if (blockSize > size - at)
        {
            return false;
        }
        const uint8_t* block = data + at;
        switch (type)
        {
        case 1:
        {
            if (blockSize < 14)
            {
                return false;
            }
            table.m_fontSize = int16_t(U16At(block));
            // The name runs to its terminator or the end of the block.
            const char* name = reinterpret_cast<const char*>(block + 14);
            const void* end = std::memchr(name, 0, blockSize - 14);
            const std::size_t length = end != nullptr ? std::size_t(static_cast<const char*>(end) - name) : blockSize - 14;
            table.m_faceName = String(name, length, length);
            hasInfo = true;
            break;
        }
        case 2:
            if (blockSize < 15)
            {
                return false;
            }
            table.m_lineHeight = U16At(block);
            table.m_base = U16At(block + 2);
            table.m_pageWidth = U16At(block + 4);
            table.m_pageHeight = U16At(block + 6);
            table.m_pageCount = U16At(block + 8);
            hasCommon = true;
            break;
        case 4:
            if (blockSize % 20 != 0)
            {
                return false;
            }
            for (std::size_t offset = 0; offset < blockSize; offset += 20)
            {
                const uint8_t* record = block + offset;
                GlyphRecord glyph;
                glyph.id = U32At(record);
                // The id indexes the tables directly and Lookup reaches 0 to 255, so a larger id
                // refuses the whole font.
                if (glyph.id >= 256)
                {
                    return false;
                }
                glyph.x = U16At(record + 4);
                glyph.y = U16At(record + 6);
                glyph.width = U16At(record + 8);
                glyph.height = U16At(record + 10);
                glyph.xOffset = int16_t(U16At(record + 12));
                glyph.yOffset = int16_t(U16At(record + 14));
                glyph.xAdvance = int16_t(U16At(record + 16));
                glyph.page = record[18];
                glyph.channel = record[19];
                // A repeated id replaces its record but is counted once.
                if (!table.m_present[glyph.id])
                {
                    ++table.m_recordCount;
                }
                table.m_records[glyph.id] = glyph;
                table.m_present[glyph.id] = true;
            }
            hasGlyphs = true;
            break;
        default:
            break;
        }
        at += blockSize;
    }
    if (!hasInfo || !hasCommon || !hasGlyphs)
    {
        return false;
    }
    *this = table;
    return true;
}

// Uses the low byte, so 0x141 finds the glyph of 0x41. A missing glyph gives the fallback
// character's, and if that is missing too, a default record, so callers need no check.
const GlyphRecord& GlyphTable::Lookup(uint32_t character) const
{
    static const GlyphRecord kNone;
    const uint32_t id = character & 0xFFu;
    if (m_present[id])
    {
        return m_records[id];
    }
    return m_present[uint8_t(kCharacterFallback)] ? m_records[uint8_t(kCharacterFallback)] : kNone;
}

const uint8_t* GetDevelopmentFontImage(std::size_t& size)
{
    size = kDevelopmentFontDdsSize;
    return kDevelopmentFontDds;
}

const uint8_t* GetDevelopmentFontGlyphs(std::size_t& size)
{
    size = kDevelopmentFontGlyphsSize;
    return kDevelopmentFontGlyphs;
}

DevelopmentFont::DevelopmentFont(RenderDevice& device)
{
    // Both are built into the program: a failure here is a broken build, reported as a texture
    // that could not be made.
    DecodedImage image;
    std::size_t size = 0;
    const uint8_t* bytes = GetDevelopmentFontImage(size);
    if (!DecodeTextureImage(bytes, uint32_t(size), image))
    {
        CheckDirect3DResult(GlError::Other, 1230, "Unable to create the development font texture.");
    }
    m_imageWidth = image.width;
    m_imageHeight = image.height;
    m_imageLevels = uint32_t(image.levels.size());
    const uint8_t* glyphs = GetDevelopmentFontGlyphs(size);
    if (!m_glyphs.Read(glyphs, size))
    {
        CheckDirect3DResult(GlError::Other, 1230, "Unable to read the development font's glyph table.");
    }
    GlBackend& backend = device.GetBackend();
    // Discards an error left by earlier calls, so that the check below reports on the upload.
    backend.TakeError();
    const GlHandle handle = UploadTextureImage(backend, image);
    CheckDirect3DResult(backend.TakeError(), 1230, "Unable to create the development font texture.");
    m_texture = new Texture(HashedName("DevelopmentFont").Value(), &backend, handle, image.width, image.height, true);
}

DevelopmentFont::~DevelopmentFont()
{
    delete m_texture;
}

DebugText::DebugText(RenderDevice& device) : m_device(device), m_font(device)
{
    m_shaders.vertexShader = device.CreateVertexShader(kTextVertexShader);
    m_shaders.pixelShader = device.CreatePixelShader(kTextPixelShader);
    m_shaders.attributeMask = kDebugTextVertexMask;
    m_vertices.Reserve(kDebugTextReservedVertices);
}

DebugText::~DebugText()
{
    // The device must not keep drawing with shaders that are about to go.
    if (m_device.GetShaders().vertexShader == m_shaders.vertexShader)
    {
        m_device.SetShaders(ShaderSet());
    }
    // m_font is destroyed after this body and deletes its texture, so the sampler must let go of
    // it first. The sampler's state word is kept.
    if (m_device.GetSamplerShadow(0).texture == m_font.GetTexture())
    {
        m_device.SetSamplerState(0, m_device.GetSamplerShadow(0).word, nullptr);
    }
    m_device.ReleaseShader(m_shaders.vertexShader);
    m_device.ReleaseShader(m_shaders.pixelShader);
}

RenderDevice& DebugText::GetDevice()
{
    return m_device;
}

DevelopmentFont& DebugText::GetFont()
{
    return m_font;
}

// Input runs from 0 to the aspect across and from 0 to 1 down; output runs from -1 to 1 with y up.
// At aspect 1.6, (0.8, 0.25) becomes (0, 0.5). The aspect is fixed in the vertices here, so flush
// before binding a target of another shape.
void DebugText::AddGlyphQuad(const GlyphQuad& quad, const Colour& colour)
{
    const float aspect = GetDebugTextAspect();
    const uint32_t argb = Colour::ToOpaqueArgb(Vector3(colour.r, colour.g, colour.b));
    auto corner = [&](const Vector2& at, float u, float v) {
        DebugTextVertex vertex;
        vertex.x = 2.0f * at.x / aspect - 1.0f;
        vertex.y = 1.0f - 2.0f * at.y;
        vertex.colour = argb;
        vertex.u = u;
        vertex.v = v;
        m_vertices.PushBack(vertex);
    };
    const Vector2& uv0 = quad.uvTopLeft;
    const Vector2& uv1 = quad.uvBottomRight;
    // Two triangles sharing the diagonal from top left to bottom right. All six vertices are
    // written out because the draw takes a plain triangle list without indices.
    corner(quad.topLeft, uv0.x, uv0.y);
    corner(quad.topRight, uv1.x, uv0.y);
    corner(quad.bottomRight, uv1.x, uv1.y);
    corner(quad.topLeft, uv0.x, uv0.y);
    corner(quad.bottomRight, uv1.x, uv1.y);
    corner(quad.bottomLeft, uv0.x, uv1.y);
}

void DebugText::Flush()
{
    if (m_vertices.IsEmpty())
    {
        return;
    }
    // Captured before the first change and applied after the draw, so a flush in mid-frame leaves
    // the caller's state as it was.
    StateBlock* block = m_device.CaptureStateBlock();
    m_device.SetShaders(m_shaders);
    m_device.SetVertexDeclaration(kDebugTextVertexMask);
    m_device.SetRenderStateWord(kDebugTextRenderStateWord);
    // The font goes on sampler 0 under whatever sampler states it has.
    m_device.SetSamplerState(0, m_device.GetSamplerShadow(0).word, m_font.GetTexture());
    m_device.DrawTrianglesFromMemory(m_vertices.Begin(), uint32_t(m_vertices.Size() / 3), sizeof(DebugTextVertex));
    m_device.ApplyStateBlock(block);
    m_device.ReleaseStateBlock(block);
    m_vertices.Resize(0);
}

// Pending quads are not flushed here, so FlushDebugText has to come first.
PresentResult DebugText::Present()
{
    return m_device.Present();
}

// A second call replaces the object, and quads not yet flushed are lost with it. The bool is
// ignored, and a non-zero keepFatalHandler leaves the fatal handler as it is.
void CreateDebugText(RenderDevice& device, bool, int32_t keepFatalHandler)
{
    delete g_debugText;
    g_debugText = new DebugText(device);
    SetErrorHandler(&ShowErrorScreen);
    if (keepFatalHandler == 0)
    {
        SetFatalErrorHandler(&ShowFatalErrorScreen);
    }
}

void DestroyDebugText()
{
    DestroyDebugPanels();
    delete g_debugText;
    g_debugText = nullptr;
    // The screen has nothing to draw with any more.
    if (GetErrorHandler() == &ShowErrorScreen)
    {
        SetErrorHandler(nullptr);
    }
    // As with the error handler, one that has since replaced ours stays in place.
    if (GetFatalErrorHandler() == &ShowFatalErrorScreen)
    {
        SetFatalErrorHandler(nullptr);
    }
}

DebugText* GetDebugText()
{
    return g_debugText;
}

// Width over height of the bound target, or of the back buffer if none is bound. The result is
// above 0 in every case, which AddGlyphQuad relies on when it divides by it.
float GetDebugTextAspect()
{
    if (g_debugText == nullptr)
    {
        return 1.0f;
    }
    RenderDevice& device = g_debugText->GetDevice();
    RenderTarget* target = device.GetBoundRenderTarget();
    if (target == nullptr)
    {
        target = &device.GetBackBufferTarget();
    }
    const float aspect = target->GetAspectRatio(device);
    return aspect > 0.0f ? aspect : 1.0f;
}

float GetDebugTextWidth(const String& text, float size)
{
    if (g_debugText == nullptr)
    {
        return 0.0f;
    }
    float width = 0.0f;
    for (const char* c = text.Begin(); c != text.End(); ++c)
    {
        width += Advance(*c, size);
    }
    return width;
}

// Measured from the font's base, not from its line height field.
float GetDebugTextLineHeight(float size)
{
    return g_debugText != nullptr ? float(Glyphs().GetBase()) * size / kVirtualScreenPixels : 0.0f;
}

// Positions and box are in screen heights, so x runs from 0 to the aspect. The anchors place the
// box: 0 from the left or top, 1 about the centre with position as an offset, 2 from the right or
// bottom with position as an inset. The align values then place the text within the box in the
// same way, and other values act as 0. The text stays on one line, however long.
void DrawDebugText(const String& text, const Colour& colour, float size, const Vector2& position, uint32_t anchorX,
                   uint32_t anchorY, const Vector2& box, uint32_t alignX, uint32_t alignY)
{
    if (g_debugText == nullptr || text.IsEmpty())
    {
        return;
    }
    const float aspect = GetDebugTextAspect();
    Vector2 pen = position;
    if (anchorX == 1)
    {
        // With aspect 1.6, a box 0.4 wide and position 0.1, this gives 0.8 + 0.1 - 0.2 = 0.7, and
        // the right anchor gives 1.6 - 0.1 - 0.4 = 1.1.
        pen.x = aspect / 2.0f + position.x - box.x / 2.0f;
    }
    else if (anchorX == 2)
    {
        pen.x = aspect - position.x - box.x;
    }
    if (anchorY == 1)
    {
        pen.y = position.y + 0.5f - box.y / 2.0f;
    }
    else if (anchorY == 2)
    {
        pen.y = 1.0f - position.y - box.y;
    }
    if (alignX == 1)
    {
        // Text 0.1 wide in a box of 0.4 moves by 0.15, or by 0.3 when aligned right.
        pen.x += (box.x - GetDebugTextWidth(text, size)) / 2.0f;
    }
    else if (alignX == 2)
    {
        pen.x += box.x - GetDebugTextWidth(text, size);
    }
    if (alignY == 1)
    {
        pen.y += (box.y - GetDebugTextLineHeight(size)) / 2.0f;
    }
    else if (alignY == 2)
    {
        pen.y += box.y - GetDebugTextLineHeight(size);
    }

    const GlyphTable& glyphs = Glyphs();
    const float scale = size / kVirtualScreenPixels;
    // The page size is a divisor below, so a size of 0 is replaced.
    const float pageWidth = glyphs.GetPageWidth() > 0 ? float(glyphs.GetPageWidth()) : 256.0f;
    const float pageHeight = glyphs.GetPageHeight() > 0 ? float(glyphs.GetPageHeight()) : 256.0f;
    for (const char* c = text.Begin(); c != text.End(); ++c)
    {
        const GlyphRecord& glyph = glyphs.Lookup(uint8_t(*c));
        const float top = pen.y + float(glyph.yOffset) * scale;
        const float right = pen.x + float(glyph.width) * scale;
        const float bottom = top + float(glyph.height) * scale;
        GlyphQuad quad;
        quad.topLeft = Vector2(pen.x, top);
        quad.topRight = Vector2(right, top);
        quad.bottomLeft = Vector2(pen.x, bottom);
        quad.bottomRight = Vector2(right, bottom);
        quad.uvTopLeft = Vector2(float(glyph.x) / pageWidth, float(glyph.y) / pageHeight);
        quad.uvBottomRight = Vector2(float(glyph.x + glyph.width) / pageWidth, float(glyph.y + glyph.height) / pageHeight);
        g_debugText->AddGlyphQuad(quad, colour);
        // The advance, not the glyph's width, spaces the text, which keeps it in step with
        // GetDebugTextWidth.
        pen.x += float(glyph.xAdvance) * scale;
    }
}

void FlushDebugText()
{
    if (g_debugText != nullptr)
    {
        g_debugText->Flush();
    }
}

// The font is measured once, here, so a box made before CreateDebugText has lineSpacing alone as
// its line height. m_lineHeight must be declared before m_visibleLineCount, which is computed from
// it: height 0.5 with lines of 0.04 gives 12.5, so 12 whole lines.
DebugTextBox::DebugTextBox(float x, float y, float width, float height, float lineSpacing, float textSize)
    : m_x(x), m_y(y), m_width(width), m_height(height), m_textSize(textSize),
      m_lineHeight(GetDebugTextLineHeight(textSize) + lineSpacing),
      m_visibleLineCount(m_lineHeight > 0.0f && height > 0.0f ? uint32_t(height / m_lineHeight) : 0)
{
}

// Breaks between characters, not words: with width 1 and advances of 0.3, three fit and the fourth
// starts a new line. An empty text still adds a line, which DebugPanel uses for the gap below its
// title.
void DebugTextBox::AddLine(const String& text)
{
    String line;
    float width = 0.0f;
    for (const char* c = text.Begin(); c != text.End(); ++c)
    {
        const float advance = g_debugText != nullptr ? Advance(*c, m_textSize) : 0.0f;
        if (width + advance > m_width)
        {
            m_lines.PushBack(line);
            line = String();
            width = 0.0f;
        }
        line.AppendChar(*c);
        width += advance;
    }
    m_lines.PushBack(line);
    if (m_autoScroll)
    {
        // Keeps the newest lines in view: 15 lines with 12 visible start at index 3.
        while (m_lines.Size() - m_firstVisibleLine > m_visibleLineCount)
        {
            ++m_firstVisibleLine;
        }
    }
}

void DebugTextBox::Clear()
{
    m_lines.Resize(0);
    // The old index could lie past the end of the lines added next.
    m_firstVisibleLine = 0;
}

// With auto-scroll on, the next AddLine moves the view down again if the lines do not fit.
void DebugTextBox::ScrollUp()
{
    if (m_firstVisibleLine > 0)
    {
        --m_firstVisibleLine;
    }
}

void DebugTextBox::Draw()
{
    for (uint32_t i = m_firstVisibleLine; i < m_lines.Size() && i - m_firstVisibleLine < m_visibleLineCount; ++i)
    {
        DrawDebugText(m_lines[i], Colour(1.0f, 1.0f, 1.0f, 1.0f), m_textSize,
                      Vector2(m_x, m_y + float(i - m_firstVisibleLine) * m_lineHeight), 0, 0, Vector2(), 0, 0);
    }
}

DebugPanel::DebugPanel(const String& name, float x, float y, float width, float height)
    : m_name(name), m_box(x, y, width, height, 0.025f, 0.75f)
{
}

// Labels may repeat, and FindEntry then returns the earliest.
void DebugPanel::AddEntry(const String& label, const SharedPtr<DebugValueSource>& source)
{
    m_entries.PushBack(Entry{label, source});
}

SharedPtr<DebugValueSource> DebugPanel::FindEntry(const String& label) const
{
    for (const Entry& entry : m_entries)
    {
        if (std::strcmp(entry.label.Text(), label.Text()) == 0)
        {
            return entry.source;
        }
    }
    return SharedPtr<DebugValueSource>();
}

// The box is refilled at each draw so that the values are current. An entry without a source shows
// its label and nothing after the colon.
void DebugPanel::Draw()
{
    m_box.Clear();
    if (m_showTitle)
    {
        m_box.AddLine(m_name);
        m_box.AddLine(String());
    }
    for (const Entry& entry : m_entries)
    {
        const String value = entry.source.Get() != nullptr ? entry.source->GetValueText() : String();
        m_box.AddLine(Format("{0}: {1}").Arg(entry.label).Arg(value).Text());
    }
    m_box.Draw();
}

// Takes ownership, so the panel must come from new. Panels are matched by the hash of their name,
// and pointers to a replaced panel dangle.
void AddDebugPanel(DebugPanel* panel)
{
    const HashedName name(panel->GetName());
    if (g_panels.Contains(name))
    {
        // The same panel added again stays; only a different one replaces it.
        if (g_panels.Get(name) == panel)
        {
            return;
        }
        delete g_panels.Get(name);
    }
    g_panels.Insert(name, panel);
}

// An unknown name is ignored. Pointers from GetDebugPanel die with the panel.
void RemoveDebugPanel(HashedName name)
{
    if (g_panels.Contains(name))
    {
        delete g_panels.Get(name);
        g_panels.Erase(name);
    }
}

bool HasDebugPanel(HashedName name)
{
    return g_panels.Contains(name);
}

DebugPanel* GetDebugPanel(HashedName name)
{
    return g_panels.Contains(name) ? g_panels.Get(name) : nullptr;
}

// Panels come in the map's order, and their text waits for FlushDebugText.
void DrawDebugPanels()
{
    for (auto entry : g_panels)
    {
        entry.value->Draw();
    }
}

void DestroyDebugPanels()
{
    for (auto entry : g_panels)
    {
        delete entry.value;
    }
    // The map still holds the deleted pointers, which a later draw or AddDebugPanel would use.
    g_panels = HashMap<HashedName, DebugPanel*>();
}
