/*
 * Builds a complete scene in the constructor: camera, lights, textures, then meshes, with one
 * transform update at the end. Each mesh starts as plain arrays from Plane or Box, is copied into
 * device geometry by Upload, and is hung under the root node by AddMesh with a material. The
 * geometry handles are also kept in a list, because the destructor has to give them back to the
 * device's geometry group. The device and its resource managers must therefore outlive the object.
 */
#pragma once
// A small lit scene for the renderer's tests, benchmarks and tools: a chequered ground plane, three
// boxes and a pillar on it, a translucent glass pane, a camera looking down at them, the sun and a
// sky ambient light. Built in code on any device (the recording back end included).

#include "Core/HashedName.h"
#include "Core/Quaternion.h"
#include "Core/ResourceEntry.h"
#include "Core/ResourceManager.h"
#include "Core/Vector3.h"
#include "Render/Camera.h"
#include "Render/Geometry.h"
#include "Render/Light.h"
#include "Render/Material.h"
#include "Render/MeshInstanceNode.h"
#include "Render/RenderDevice.h"
#include "Render/Scene.h"
#include "Render/Texture.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

class TestScene
{
public:
    // The direction the sunlight travels.
    static Vector3 SunDirection() { return Vector3(0.7f, -1.0f, 0.3f).Normalised(); }

    // Upload writes positions, normals and the first texture coordinates without looking at the
    // mask, so a caller's own mask has to keep those three bits. The second coordinates and the
    // colours are optional.
    static constexpr uint32_t kLitMeshAttributes =
        kVertexPositions | kVertexNormals | kVertexTextureCoordinates0 | kVertexTextureCoordinates1;

    // Every mesh carries the attributes of the mask; vertex colours, where asked, are a loud magenta
    // that the light pass must never read.
    TestScene(RenderDevice& device, float aspectRatio, uint32_t meshAttributes = kLitMeshAttributes)
        : m_device(device), m_meshAttributes(meshAttributes)
    {
        m_scene = std::make_unique<Scene>(HashedName("TestScene"), GetSceneObjectFactory());
        SceneNode* root = m_scene->GetRootNode();

        // The cast is unchecked: the kind passed here decides the class created, so the two must
        // be changed together. The same holds for the lights and the meshes.
        auto* camera = static_cast<PerspectiveLookAtCameraNode*>(root->CreateChildOfKind(
            static_cast<uint8_t>(SceneNodeKind::PerspectiveLookAtCamera), HashedName("Camera")));
        auto* lens = static_cast<PerspectiveLookAtCameraData*>(camera->GetCameraData());
        // The node places the camera; the lens looks from there at the target.
        camera->SetTranslation(Vector3(-1.5f, 6.5f, -10.0f));
        lens->SetTarget(Vector3(0.3f, 0.4f, 0.5f));
        lens->SetFieldOfView(0.75f);
        lens->SetAspectRatio(aspectRatio);
        lens->SetNear(0.5f);
        // The ground's farthest corner, (6, 0, 6), lies about 18.8 units from the camera, so the
        // range 0.5 to 60 holds the whole scene.
        lens->SetFar(60.0f);
        m_scene->SetActiveCamera(camera);

        m_sun = static_cast<LightNode*>(root->CreateChildOfKind(
            static_cast<uint8_t>(SceneNodeKind::DirectionalLight), HashedName("Sun")));
        m_sun->SetColour(Vector3(1.0f, 0.93f, 0.8f));
        m_sun->SetIntensity(0.9f);
        // The light's direction is its node's z axis.
        const Vector3 z(0.0f, 0.0f, 1.0f);
        const Vector3 direction = SunDirection();
        // The shortest turn from z to the sun's direction is about their cross product, by the
        // angle whose cosine is their dot product. Here the direction is about (0.557, -0.796,
        // 0.239), which gives an axis of (0.819, 0.573, 0) and roughly 76 degrees. A direction
        // parallel to z would give a zero cross product and no usable axis.
        const Vector3 axis = Vector3::Cross(z, direction).Normalised();
        m_sun->SetRotation(Quaternion::FromAxisAngle(std::acos(Vector3::Dot(z, direction)), axis));

        m_sky = static_cast<LightNode*>(
            root->CreateChildOfKind(static_cast<uint8_t>(SceneNodeKind::AmbientLight), HashedName("Sky")));
        m_sky->SetColour(Vector3(0.28f, 0.31f, 0.38f));

        // These two must exist before the first call to Opaque, which puts them into every
        // material as the specular and shininess maps.
        m_dull = Texture2x2("dull", {40, 40, 40, 255});
        m_shine = Texture2x2("shine", {255, 255, 255, 255});
        const ResourceHandle grass = Checker("ground", {96, 150, 70, 255}, {120, 172, 86, 255});
        const ResourceHandle brick = Texture2x2("brick", {190, 70, 50, 255});
        const ResourceHandle slate = Texture2x2("slate", {60, 100, 185, 255});
        const ResourceHandle sand = Texture2x2("sand", {225, 200, 120, 255});
        const ResourceHandle glass = Texture2x2("glass", {150, 220, 235, 110});

        // Each box's y is half its height, so it stands exactly on the ground at y = 0: the red
        // box is 1.6 high and centred at 0.8. Change a size and its position together.
        AddMesh("Ground", Plane(12.0f, 8), Opaque("ground", grass), Vector3(0.0f, 0.0f, 0.0f));
        AddMesh("RedBox", Box(Vector3(1.6f, 1.6f, 1.6f)), Opaque("brick", brick), Vector3(-2.2f, 0.8f, 0.6f));
        AddMesh("BlueBox", Box(Vector3(1.2f, 1.0f, 1.2f)), Opaque("slate", slate),
                Vector3(2.4f, 0.5f, -0.8f));
        AddMesh("Pillar", Box(Vector3(0.6f, 3.0f, 0.6f)), Opaque("sand", sand), Vector3(0.4f, 1.5f, 2.6f));
        // The pane stands at z = -2.6, nearer the camera at z = -10 than the boxes and the pillar.
        auto* pane = AddMesh("Glass", Box(Vector3(2.2f, 1.4f, 0.12f)), Translucent("glass", glass),
                             Vector3(0.6f, 0.7f, -2.6f));
        m_glassMesh = pane;
        // Until here the nodes have only been given their own translations and rotations, so the
        // update comes after the last one is placed.
        m_scene->UpdateTransforms();
    }

    ~TestScene()
    {
        // The scene goes first, so no mesh node is left referring to a geometry when the loop
        // destroys it. The sun, sky and glass pointers dangle from here on.
        m_scene.reset();
        for (ResourceHandle& geometry : m_geometries)
        {
            if (Geometry* object = geometry.Get<Geometry>())
            {
                m_device.GetGeometryGroup()->Destroy(object->GetName(), geometry);
            }
        }
    }

    // A copy would hold the same geometry handles, and both destructors would try to destroy them.
    TestScene(const TestScene&) = delete;
    TestScene& operator=(const TestScene&) = delete;

    Scene& GetScene() { return *m_scene; }
    LightNode& GetSun() { return *m_sun; }
    LightNode& GetSky() { return *m_sky; }
    MeshInstanceNode& GetGlass() { return *m_glassMesh; }

private:
    struct Rgba
    {
        uint8_t r, g, b, a;
    };

    // Positions, normals and uvs run in parallel, one entry per vertex; Upload indexes all three
    // by the position count. Indices come in threes, one triangle each.
    struct MeshData
    {
        std::vector<Vector3> positions;
        std::vector<Vector3> normals;
        std::vector<TextureCoordinate> uvs;
        std::vector<uint16_t> indices;
    };

    // Expects edge × edge × 4 bytes, row by row, and makes a texture with a single level. The
    // level only points into the vector, which must stay alive until CreateTexture returns.
    ResourceHandle MakeTexture(const char* name, const std::vector<uint8_t>& texels, uint32_t edge)
    {
        TextureLevel level;
        level.width = edge;
        level.height = edge;
        level.texels = texels.data();
        GlBackend& backend = m_device.GetBackend();
        const GlHandle handle = backend.CreateTexture(TexelFormat::Rgba8, &level, 1);
        return ResourceHandle(new ResourceEntryOf<Texture>(
            new Texture(HashedName(name).Value(), &backend, handle, edge, edge, true)));
    }

    // All four texels are alike, so neither the coordinates nor the filtering can change the
    // colour sampled.
    ResourceHandle Texture2x2(const char* name, Rgba colour)
    {
        // Sized up front: GCC 12 misreads appending to an empty vector here as an overflow.
        std::vector<uint8_t> texels(16);
        for (std::size_t i = 0; i < texels.size(); i += 4)
        {
            texels[i] = colour.r;
            texels[i + 1] = colour.g;
            texels[i + 2] = colour.b;
            texels[i + 3] = colour.a;
        }
        return MakeTexture(name, texels, 2);
    }

    // 8 × 8 squares over the texture; the plane repeats it.
    ResourceHandle Checker(const char* name, Rgba a, Rgba b)
    {
        std::vector<uint8_t> texels;
        for (int y = 0; y < 8; ++y)
        {
            for (int x = 0; x < 8; ++x)
            {
                // Integer division makes squares of 4 × 4 texels, two along each edge: texel (5,
                // 2) gives 1 + 0, odd, so b; texel (5, 6) gives 1 + 1, even, so a.
                const Rgba& c = ((x / 4 + y / 4) % 2) == 0 ? a : b;
                texels.insert(texels.end(), {c.r, c.g, c.b, c.a});
            }
        }
        return MakeTexture(name, texels, 8);
    }

    ResourceHandle Opaque(const char* name, const ResourceHandle& diffuse)
    {
        ResourceHandle handle = m_materials.CreateMaterial(HashedName(name).Value());
        auto* material = handle.Get<Material>();
        material->CreateMap(kMapDiffuse)->SetTexture(diffuse);
        material->CreateMap(kMapSpecular)->SetTexture(m_dull);
        material->CreateMap(kMapShininess)->SetTexture(m_shine);
        material->SetShininess(24.0f);
        return handle;
    }

    // Starts from a full opaque material, so it has the same maps and shininess and differs only
    // in blending and culling.
    ResourceHandle Translucent(const char* name, const ResourceHandle& diffuse)
    {
        ResourceHandle handle = Opaque(name, diffuse);
        auto* material = handle.Get<Material>();
        material->SetBlendMode(3);
        material->SetCullMode(1);
        return handle;
    }

    // Each face's corners run so that culling keeps it when seen from outside.
    static void Quad(MeshData& mesh, const Vector3& corner, const Vector3& across, const Vector3& up,
                     const Vector3& normal, float repeat)
    {
        // Taken before the corners are added, so the six indices point at this face's own
        // vertices. Indices are 16-bit, which limits a mesh to 65536 vertices: a plane of at most
        // 128 × 128 cells.
        const auto base = static_cast<uint16_t>(mesh.positions.size());
        const Vector3 corners[4] = {corner, corner + across, corner + across + up, corner + up};
        // u grows along across while v falls along up, so the texture's first row lies at the
        // face's upper edge.
        const TextureCoordinate uvs[4] = {{0.0f, repeat}, {repeat, repeat}, {repeat, 0.0f}, {0.0f, 0.0f}};
        for (int i = 0; i < 4; ++i)
        {
            mesh.positions.push_back(corners[i]);
            mesh.normals.push_back(normal);
            mesh.uvs.push_back(uvs[i]);
        }
        for (uint16_t index : {0, 1, 2, 0, 2, 3})
        {
            mesh.indices.push_back(static_cast<uint16_t>(base + index));
        }
    }

    // Centred on the origin at y = 0. For size 12 and 8 cells the step is 1.5 and corners run from
    // -6 to 4.5, the last cell ending at 6. Cells share no vertices, so this makes 256 vertices
    // and 128 triangles, and each cell shows the whole texture once.
    static MeshData Plane(float size, int cells)
    {
        MeshData mesh;
        const float step = size / static_cast<float>(cells);
        for (int z = 0; z < cells; ++z)
        {
            for (int x = 0; x < cells; ++x)
            {
                const Vector3 corner(-0.5f * size + step * static_cast<float>(x), 0.0f,
                                     -0.5f * size + step * static_cast<float>(z));
                Quad(mesh, corner, Vector3(step, 0.0f, 0.0f), Vector3(0.0f, 0.0f, step),
                     Vector3(0.0f, 1.0f, 0.0f), 1.0f);
            }
        }
        return mesh;
    }

    // Six separate faces give 24 vertices, because a corner needs a different normal on each face
    // it belongs to. In every call the cross product of across and up points against the normal;
    // swapping the two vectors would reverse the winding and have the face culled from outside.
    static MeshData Box(const Vector3& size)
    {
        MeshData mesh;
        const Vector3 h = size * 0.5f;
        const float x = size.x;
        const float y = size.y;
        const float z = size.z;
        Quad(mesh, Vector3(-h.x, -h.y, -h.z), Vector3(x, 0, 0), Vector3(0, y, 0), Vector3(0, 0, -1),
             1.0f); // front
        Quad(mesh, Vector3(h.x, -h.y, h.z), Vector3(-x, 0, 0), Vector3(0, y, 0), Vector3(0, 0, 1),
             1.0f); // back
        Quad(mesh, Vector3(-h.x, -h.y, h.z), Vector3(0, 0, -z), Vector3(0, y, 0), Vector3(-1, 0, 0),
             1.0f); // left
        Quad(mesh, Vector3(h.x, -h.y, -h.z), Vector3(0, 0, z), Vector3(0, y, 0), Vector3(1, 0, 0),
             1.0f); // right
        Quad(mesh, Vector3(-h.x, h.y, -h.z), Vector3(x, 0, 0), Vector3(0, 0, z), Vector3(0, 1, 0),
             1.0f); // top
        Quad(mesh, Vector3(-h.x, -h.y, h.z), Vector3(x, 0, 0), Vector3(0, 0, -z), Vector3(0, -1, 0),
             1.0f); // bottom
        return mesh;
    }

    // Fills the vertex and index arrays in memory first and uploads each only once it is complete.
    ResourceHandle Upload(const char* name, const MeshData& mesh)
    {
        GeometryGroup& group = *m_device.GetGeometryGroup();
        GeometryParameters parameters;
        parameters.vertexCapacity = static_cast<uint32_t>(mesh.positions.size());
        parameters.attributeMask = m_meshAttributes;
        parameters.usage = kUsageStatic;
        parameters.allocate = 1;
        ResourceHandle handle = group.CreateGeometry(HashedName(name).Value(), parameters);
        Geometry* geometry = handle.Get<Geometry>();
        VertexData& vertices = geometry->GetVertexData();
        for (std::size_t i = 0; i < mesh.positions.size(); ++i)
        {
            vertices.GetPositions()[i] = mesh.positions[i];
            vertices.GetNormals()[i] = mesh.normals[i];
            vertices.GetTextureCoordinates(0)[i] = mesh.uvs[i];
            if ((m_meshAttributes & kVertexTextureCoordinates1) != 0)
            {
                vertices.GetTextureCoordinates(1)[i] = mesh.uvs[i];
            }
            if ((m_meshAttributes & kVertexColours0) != 0)
            {
                // Reads as magenta whether red or blue comes first, since both bytes are FF.
                vertices.GetColours(0)[i] = 0xFFFF00FFu;
            }
        }
        group.UploadVertexData(vertices);
        // The list is sized in triangles but filled by index; Quad adds six indices at a time, so
        // the division by three leaves no remainder.
        TriangleList* list =
            geometry->AddTriangleList(static_cast<uint32_t>(mesh.indices.size() / 3), kUsageStatic, 1);
        for (std::size_t i = 0; i < mesh.indices.size(); ++i)
        {
            list->GetIndexData().GetIndices()[i] = mesh.indices[i];
        }
        group.UploadIndexData(list->GetIndexData());
        geometry->ComputeBoundingBox();
        // Without this entry the destructor would not destroy the geometry.
        m_geometries.push_back(handle);
        return handle;
    }

    MeshInstanceNode* AddMesh(const char* name, const MeshData& data, const ResourceHandle& material,
                              const Vector3& position)
    {
        auto* mesh = static_cast<MeshInstanceNode*>(m_scene->GetRootNode()->CreateChildOfKind(
            static_cast<uint8_t>(SceneNodeKind::MeshInstance), HashedName(name)));
        mesh->SetGeometry(Upload(name, data));
        mesh->AddPart(0)->SetMaterial(material);
        // Comes after the geometry, with its one triangle list, and part 0 are both in place, so
        // there is something to match up.
        mesh->AssignTriangleLists();
        mesh->SetTranslation(position);
        return mesh;
    }

    RenderDevice& m_device;
    uint32_t m_meshAttributes;
    // Members are destroyed after the destructor's body has reset the scene, so the materials
    // outlast the nodes that use them.
    MaterialGroup m_materials;
    std::vector<ResourceHandle> m_geometries;
    ResourceHandle m_dull;
    ResourceHandle m_shine;
    std::unique_ptr<Scene> m_scene;
    // These three point at nodes created under the scene's root and are never deleted here.
    LightNode* m_sun = nullptr;
    LightNode* m_sky = nullptr;
    MeshInstanceNode* m_glassMesh = nullptr;
};
