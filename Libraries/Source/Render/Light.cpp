/*
 * Loads lights from a byte stream, keeps their data in step with the world matrix and hands it to
 * the batch renderer. Read fills the transform first and the light's data after it. When the world
 * matrix changes, OnWorldChanged copies a direction or position out of it into the data, and
 * Submit passes the renderer a pointer to that same data. The data comes from the scene's object
 * factory, and the node deletes it.
 */
#include "Render/Light.h"

#include "Core/ByteReader.h"
#include "Render/BatchRenderer.h"
#include "Render/Camera.h"
#include "Render/Scene.h"

bool LightData::Read(ByteReader& reader)
{
    float intensity = 0.0f;
    float colour[3] = {};
    reader.ReadFloat(intensity);
    for (float& value : colour)
    {
        reader.ReadFloat(value);
    }
    // One check covers all four reads. The fields are set only after it, so a short record leaves
    // them as they were.
    if (reader.HasFailed())
    {
        return false;
    }
    m_intensity = intensity;
    m_colour = Vector3(colour[0], colour[1], colour[2]);
    return true;
}

bool PointLightData::Read(ByteReader& reader)
{
    if (!LightData::Read(reader))
    {
        return false;
    }
    // The record holds range, constant, linear, quadratic in that order. Intensity and colour are
    // already stored by now and stay so if these reads fail.
    float values[4] = {};
    for (float& value : values)
    {
        reader.ReadFloat(value);
    }
    if (reader.HasFailed())
    {
        return false;
    }
    m_range = values[0];
    m_constant = values[1];
    m_linear = values[2];
    m_quadratic = values[3];
    return true;
}

LightNode::LightNode(Scene* scene, HashedName name, LightData* data) : TransformNode(scene, name), m_data(data)
{
    if (scene != nullptr)
    {
        scene->AddLightNode(this);
    }
}

LightNode::~LightNode()
{
    delete m_data;
    if (GetScene() != nullptr)
    {
        GetScene()->RemoveLightNode(this);
    }
}

TypeDescriptor& LightNode::Descriptor()
{
    static TypeDescriptor descriptor(&SceneNode::Descriptor(), "Light");
    return descriptor;
}

TypeDescriptor& PointLightNode::Descriptor()
{
    static TypeDescriptor descriptor(&LightNode::Descriptor(), "PointLight");
    return descriptor;
}

bool LightNode::Read(ByteReader& reader, SceneReadContext& context)
{
    return TransformNode::Read(reader, context) && m_data->Read(reader);
}

const BoundingBox& LightNode::UpdateWorld(const Matrix4x4& parentWorld, bool force)
{
    SceneNode::UpdateWorld(parentWorld, force);
    ExtendBounds(WorldPosition(parentWorld));
    return GetBounds();
}

SceneNode* LightNode::CopyData(LightNode* copy) const
{
    // The copy's constructor has already made data of its own, so that is freed before the clone
    // takes its place.
    delete copy->m_data;
    copy->m_data = m_data->Clone();
    return copy;
}

AmbientLightNode::AmbientLightNode(Scene* scene, HashedName name)
    : LightNode(scene, name, ObjectFactoryOf(scene).CreateAmbientLight())
{
}

void AmbientLightNode::Submit(BatchRenderer& renderer)
{
    renderer.AddAmbientLight(static_cast<AmbientLightData*>(m_data));
}

DirectionalLightNode::DirectionalLightNode(Scene* scene, HashedName name)
    : LightNode(scene, name, ObjectFactoryOf(scene).CreateDirectionalLight())
{
}

void DirectionalLightNode::OnWorldChanged()
{
    const Matrix4x4& world = GetWorldMatrix();
    // Elements 8 to 10 hold the z axis, so a scaled node gives a direction whose length is not 1.
    static_cast<DirectionalLightData*>(m_data)->SetDirection(Vector3(world[8], world[9], world[10]));
}

void DirectionalLightNode::Submit(BatchRenderer& renderer)
{
    renderer.AddDirectionalLight(static_cast<DirectionalLightData*>(m_data));
}

PointLightNode::PointLightNode(Scene* scene, HashedName name)
    : LightNode(scene, name, ObjectFactoryOf(scene).CreatePointLight())
{
}

void PointLightNode::OnWorldChanged()
{
    static_cast<PointLightData*>(m_data)->SetPosition(GetWorldMatrix().GetTranslation());
}

void PointLightNode::Submit(BatchRenderer& renderer)
{
    renderer.AddPointLight(static_cast<PointLightData*>(m_data));
}

SceneNode* FindAmbientLightByName(SceneNode* start, HashedName name)
{
    // The 2 must match AmbientLightNode::GetTypedListIndex, as the 3 below must match the
    // directional node's.
    return FindInTypedLists(start, 2, name);
}

SceneNode* FindDirectionalLightByName(SceneNode* start, HashedName name)
{
    return FindInTypedLists(start, 3, name);
}
