/*
 * Builds two static quads with a shader pair for each, and uses them to draw a texture over a
 * rectangle of the bound target or to fill it with one colour. Each draw sets the state word,
 * vertex layout, shaders and constants it needs, so it depends on no earlier setup but replaces
 * what the caller had bound. The quads live in the device's geometry group and the destructor
 * gives back both quads and shaders, so the device must outlive the object.
 */
#include "Render/ScreenQuad.h"

#include "Render/Geometry.h"
#include "Render/Texture.h"

namespace
{
// Each of vc[0] to vc[3] yields one clip component by a dot product, so each holds a column of the
// row-vector matrix, with the translation in its w.
const char* const kTexturedVertexSource = R"(#version 330 core
in vec3 position;
in vec2 texCoord0;
uniform vec4 vc[24];
out vec2 uv;
void main()
{
    vec4 p = vec4(position, 1.0);
    gl_Position = DeviceClip(vec4(dot(p, vc[0]), dot(p, vc[1]), dot(p, vc[2]), dot(p, vc[3])));
    uv = texCoord0;
}
)";

const char* const kTexturedPixelSource = R"(#version 330 core
uniform sampler2D s0;
in vec2 uv;
out vec4 colour;
void main()
{
    colour = texture(s0, uv);
}
)";

// The fill quad's corners are already clip coordinates, so this shader takes no matrix.
const char* const kFillVertexSource = R"(#version 330 core
in vec3 position;
void main()
{
    gl_Position = DeviceClip(vec4(position, 1.0));
}
)";

const char* const kFillPixelSource = R"(#version 330 core
uniform vec4 pc[16];
out vec4 colour;
void main()
{
    colour = pc[0];
}
)";

// No culling, no depth test or write.
constexpr uint32_t kQuadStates = 0x88;
constexpr uint32_t kPointClamp = 0xA480;
constexpr uint32_t kLinearClamp = 0xA495;
constexpr uint32_t kSamplerAfterDraw = 0x8015;

void DrawLists(RenderDevice& device, const ResourceHandle& quad)
{
    // A quad whose geometry is gone draws nothing.
    Geometry* geometry = quad.Get<Geometry>();
    if (geometry == nullptr)
    {
        return;
    }
    for (TriangleList* list : geometry->GetTriangleLists())
    {
        device.DrawTriangleList(*list);
    }
}
} // namespace

ResourceHandle MakeQuadGeometry(GeometryGroup& group, uint32_t mask, const Vector3 (&positions)[4],
                                const TextureCoordinate* set1)
{
    GeometryParameters parameters;
    parameters.vertexCapacity = 4;
    parameters.attributeMask = mask;
    parameters.usage = kUsageStatic;
    parameters.allocate = 1;
    ResourceHandle handle = group.CreateGeometry(NewRandomId(), parameters);
    Geometry* geometry = handle.Get<Geometry>();
    VertexData& vertices = geometry->GetVertexData();
    // v grows downwards: the top-left corner gets (0, 0) and the bottom-right one (1, 1).
    static constexpr TextureCoordinate kCorners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (uint32_t i = 0; i < 4; ++i)
    {
        vertices.GetPositions()[i] = positions[i];
        if ((mask & kVertexTextureCoordinates0) != 0)
        {
            vertices.GetTextureCoordinates(0)[i] = kCorners[i];
        }
        // Both the bit and the pointer are needed, since without the bit the layout has no second
        // set to write into.
        if ((mask & kVertexTextureCoordinates1) != 0 && set1 != nullptr)
        {
            vertices.GetTextureCoordinates(1)[i] = set1[i];
        }
    }
    // Uploaded only after all four vertices are filled in, as are the indices below.
    group.UploadVertexData(vertices);
    TriangleList* list = geometry->AddTriangleList(2, kUsageStatic, 1);
    // The two triangles share the diagonal from corner 0, top left, to corner 2, bottom right.
    static constexpr uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
    for (uint32_t i = 0; i < 6; ++i)
    {
        list->GetIndexData().GetIndices()[i] = kIndices[i];
    }
    group.UploadIndexData(list->GetIndexData());
    geometry->ComputeBoundingBox();
    return handle;
}

ScreenQuad::ScreenQuad(RenderDevice& device) : m_device(device)
{
    GeometryGroup& group = *device.GetGeometryGroup();
    // The textured quad is a unit square hanging down and right from the origin, so scaling by the
    // size and moving by the position puts its top-left corner exactly at the position. The fill
    // quad spans the target as it stands.
    const Vector3 texturedCorners[4] = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, -1, 0), Vector3(0, -1, 0)};
    const Vector3 fillCorners[4] = {Vector3(-1, 1, 0), Vector3(1, 1, 0), Vector3(1, -1, 0), Vector3(-1, -1, 0)};
    m_texturedQuad = MakeQuadGeometry(group, kVertexPositions | kVertexTextureCoordinates0, texturedCorners);
    m_fillQuad = MakeQuadGeometry(group, kVertexPositions, fillCorners);
    m_textured = {device.CreateVertexShader(kTexturedVertexSource), device.CreatePixelShader(kTexturedPixelSource),
                  kVertexPositions | kVertexTextureCoordinates0};
    m_fill = {device.CreateVertexShader(kFillVertexSource), device.CreatePixelShader(kFillPixelSource),
              kVertexPositions};
}

ScreenQuad::~ScreenQuad()
{
    // The device must not keep drawing with shaders that are gone.
    const ShaderSet& bound = m_device.GetShaders();
    // Testing the vertex shader is enough, because this class binds its shaders in pairs.
    if (bound.vertexShader == m_textured.vertexShader || bound.vertexShader == m_fill.vertexShader)
    {
        m_device.SetShaders(ShaderSet());
    }
    m_device.ReleaseShader(m_textured.vertexShader);
    m_device.ReleaseShader(m_textured.pixelShader);
    m_device.ReleaseShader(m_fill.vertexShader);
    m_device.ReleaseShader(m_fill.pixelShader);
    GeometryGroup* group = m_device.GetGeometryGroup();
    for (ResourceHandle* quad : {&m_texturedQuad, &m_fillQuad})
    {
        const Geometry* geometry = quad->Get<Geometry>();
        if (group != nullptr && geometry != nullptr)
        {
            // The group needs the geometry's name, so this comes before the handle is reset.
            group->Destroy(geometry->GetName(), *quad);
        }
        quad->Reset();
    }
}

void ScreenQuad::DrawTexture(const Vector2& position, const Vector2& size, Texture* texture, uint32_t stateBits)
{
    // Scale first, then move; the 2 by 2 orthographic matrix leaves x and y in -1..1 unchanged.
    // Position (-1, 1) with size (2, 2) takes corner (1, -1) to (1, -1), which covers the whole
    // target.
    const Matrix4x4 transform = Matrix4x4::Multiply(
        Matrix4x4::Multiply(Matrix4x4::Scaling(size.x, size.y, 1.0f), Matrix4x4::Translation(position.x, position.y, 0.0f)),
        Matrix4x4::Orthographic(2.0f, 2.0f, 0.0f, 1.0f));
    // The caller's bits are added by OR, so they can extend the quad's own states but not switch
    // them off.
    m_device.SetRenderStateWord(stateBits | kQuadStates);
    const bool depthTexture = texture != nullptr && texture->GetFormat() == kTargetFormatR32F;
    // Filtering an R32F texture would average neighbouring depths into one that belongs to no
    // surface.
    m_device.SetSamplerState(GetTextureSampler(), depthTexture ? kPointClamp : kLinearClamp, texture);
    m_device.SetVertexDeclaration(kVertexPositions | kVertexTextureCoordinates0);
    BindTextured(transform);
    DrawLists(m_device, m_texturedQuad);
    // Unbound at once, so the texture can be rendered into next without still being an input.
    m_device.SetSamplerState(GetTextureSampler(), kSamplerAfterDraw, nullptr);
}

void ScreenQuad::Fill(const Colour& colour)
{
    // Depth is neither tested nor written, so the fill covers every pixel whatever the depth
    // buffer holds, and clearing depth remains a separate step.
    m_device.SetRenderStateWord(kQuadStates);
    m_device.SetVertexDeclaration(kVertexPositions);
    BindFill(colour);
    DrawLists(m_device, m_fillQuad);
}

void ScreenQuad::BindTextured(const Matrix4x4& transform)
{
    m_device.SetShaders(m_textured);
    m_device.SetVertexShaderMatrix(0, transform);
}

void ScreenQuad::BindFill(const Colour& colour)
{
    m_device.SetShaders(m_fill);
    m_device.SetPixelShaderVector(0, colour.r, colour.g, colour.b, colour.a);
}
