/*
 * Declares the light data classes and the scene nodes that own them. A concrete node's constructor
 * makes data of the matching class and gives it to LightNode, so the static casts in that node
 * hold as long as m_data keeps that class. Clone preserves the class when a node is copied. Colour
 * and intensity set on a node go straight into its data, while direction and position are written
 * from the world matrix.
 */
#pragma once
// Lights follow the split of cameras: a node places the light, a data object holds what the
// renderer reads each frame (colour, intensity, and the direction or the position).

#include "Core/Vector3.h"
#include "Render/SceneNode.h"

class BatchRenderer;
class ByteReader;

class LightData
{
public:
    // Must be virtual, because LightNode deletes its data through this base pointer.
    virtual ~LightData() = default;
    // Intensity first, then the colour: the record order, not the field order.
    virtual bool Read(ByteReader& reader);
    void SetColour(const Vector3& colour) { m_colour = colour; }
    const Vector3& GetColour() const { return m_colour; }
    void SetIntensity(float intensity) { m_intensity = intensity; }
    float GetIntensity() const { return m_intensity; }
    virtual LightData* Clone() const = 0;

private:
    Vector3 m_colour = Vector3(1.0f, 1.0f, 1.0f);
    float m_intensity = 1.0f;
};

class AmbientLightData : public LightData
{
public:
    // Copying through the concrete type keeps the class that AmbientLightNode::Submit casts to; a
    // new data class needs its own Clone for the same reason.
    LightData* Clone() const override { return new AmbientLightData(*this); }
};

class DirectionalLightData : public LightData
{
public:
    LightData* Clone() const override { return new DirectionalLightData(*this); }
    void SetDirection(const Vector3& direction) { m_direction = direction; }
    const Vector3& GetDirection() const { return m_direction; }

private:
    // Points down the y axis until the first OnWorldChanged replaces it.
    Vector3 m_direction = Vector3(0.0f, -1.0f, 0.0f);
};

class PointLightData : public LightData
{
public:
    bool Read(ByteReader& reader) override;
    LightData* Clone() const override { return new PointLightData(*this); }
    void SetPosition(const Vector3& position) { m_position = position; }
    const Vector3& GetPosition() const { return m_position; }
    void SetRange(float value) { m_range = value; }
    float GetRange() const { return m_range; }
    void SetConstantAttenuation(float value) { m_constant = value; }
    float GetConstantAttenuation() const { return m_constant; }
    void SetLinearAttenuation(float value) { m_linear = value; }
    float GetLinearAttenuation() const { return m_linear; }
    void SetQuadraticAttenuation(float value) { m_quadratic = value; }
    float GetQuadraticAttenuation() const { return m_quadratic; }

private:
    Vector3 m_position;
    // The defaults describe a light that does not fade: in the usual formula 1 / (constant +
    // linear * d + quadratic * d * d) they give 1 / (1 + 0 + 0) = 1 at any distance.
    float m_range = 1e30f;
    float m_constant = 1.0f;
    float m_linear = 0.0f;
    float m_quadratic = 0.0f;
};

class LightNode : public TransformNode
{
public:
    ~LightNode() override;
    // Holds "Intensity" and "Colour".
    static TypeDescriptor& Descriptor();
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    bool Read(ByteReader& reader, SceneReadContext& context) override;
    const BoundingBox& UpdateWorld(const Matrix4x4& parentWorld, bool force) override;
    virtual void Submit(BatchRenderer& renderer) = 0;

    // The node keeps ownership, so the pointer is good only while the node lives and its data is
    // not replaced by CopyData.
    LightData* GetLightData() const { return m_data; }
    void SetColour(const Vector3& colour) { m_data->SetColour(colour); }
    const Vector3& GetColour() const { return m_data->GetColour(); }
    void SetIntensity(float intensity) { m_data->SetIntensity(intensity); }
    float GetIntensity() const { return m_data->GetIntensity(); }

protected:
    // Joins the scene's light list.
    LightNode(Scene* scene, HashedName name, LightData* data);
    // The copy's data is a clone of this node's.
    SceneNode* CopyData(LightNode* copy) const;
    // Owned by the node. Read, the setters and CopyData use it without a null test, so a subclass
    // must pass real data of the class its own casts expect.
    LightData* m_data;
};

class AmbientLightNode : public LightNode
{
public:
    AmbientLightNode(Scene* scene, HashedName name);
    // The numbers 2, 3 and 4 keep the three kinds of light in separate typed lists. The finders
    // search by the same numbers, so change both together.
    uint32_t GetTypedListIndex() const override { return 2; }
    void Submit(BatchRenderer& renderer) override;

protected:
    // Given a scene, the new node joins its light list in the constructor, before CopyData swaps
    // in the clone.
    SceneNode* MakeCopy(Scene* scene) const override { return CopyData(new AmbientLightNode(scene, GetName())); }
};

class DirectionalLightNode : public LightNode
{
public:
    DirectionalLightNode(Scene* scene, HashedName name);
    uint32_t GetTypedListIndex() const override { return 3; }
    // The world z axis, not normalised.
    void OnWorldChanged() override;
    void Submit(BatchRenderer& renderer) override;

protected:
    SceneNode* MakeCopy(Scene* scene) const override
    {
        return CopyData(new DirectionalLightNode(scene, GetName()));
    }
};

class PointLightNode : public LightNode
{
public:
    PointLightNode(Scene* scene, HashedName name);
    static TypeDescriptor& Descriptor();
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    uint32_t GetTypedListIndex() const override { return 4; }
    void OnWorldChanged() override;
    void Submit(BatchRenderer& renderer) override;

protected:
    SceneNode* MakeCopy(Scene* scene) const override { return CopyData(new PointLightNode(scene, GetName())); }
};

SceneNode* FindAmbientLightByName(SceneNode* start, HashedName name);
SceneNode* FindDirectionalLightByName(SceneNode* start, HashedName name);
