#pragma once
// A node of the scene graph: its hashed name, its children and the animatable transform
// properties "Scale", "Translation" and "Rotation". Drawing and world matrices arrive with the
// renderer; the node already carries what animation binds to.

#include "Core/HashedName.h"
#include "Core/Quaternion.h"
#include "Core/ReflectedObject.h"
#include "Core/Vector.h"
#include "Core/Vector3.h"

#include <cstdint>

class SceneNode : public ReflectedObject
{
public:
    explicit SceneNode(HashedName name);
    ~SceneNode() override;
    SceneNode(const SceneNode&) = delete;
    SceneNode& operator=(const SceneNode&) = delete;

    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    static TypeDescriptor& Descriptor();

    HashedName GetName() const { return m_name; }
    // Takes ownership of the child and appends it.
    SceneNode* AddChild(SceneNode* child);
    uint32_t GetNumChildren() const { return static_cast<uint32_t>(m_children.Size()); }
    SceneNode* GetChild(uint32_t index) const { return m_children.At(index); }
    SceneNode* GetParent() const { return m_parent; }
    // This node or the first descendant with the name, depth first; null when none.
    SceneNode* FindNode(HashedName name);

    const Vector3& GetScale() const { return m_scale; }
    void SetScale(const Vector3& scale) { m_scale = scale; }
    const Vector3& GetTranslation() const { return m_translation; }
    void SetTranslation(const Vector3& translation) { m_translation = translation; }
    const Quaternion& GetRotation() const { return m_rotation; }
    void SetRotation(const Quaternion& rotation) { m_rotation = rotation; }

private:
    HashedName m_name;
    SceneNode* m_parent = nullptr;
    Vector<SceneNode*> m_children;
    Vector3 m_scale = Vector3(1.0f, 1.0f, 1.0f);
    Vector3 m_translation;
    Quaternion m_rotation = Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
};
