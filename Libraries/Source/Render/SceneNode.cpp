#include "Render/SceneNode.h"

#include "Core/PropertyRegistrar.h"

namespace
{
void RegisterSceneNodeProperties()
{
    static bool registered = false;
    if (registered)
    {
        return;
    }
    registered = true;
    PropertyRegistrar<SceneNode>()
        .Value("Scale", &SceneNode::GetScale, &SceneNode::SetScale)
        .Value("Translation", &SceneNode::GetTranslation, &SceneNode::SetTranslation)
        .Value("Rotation", &SceneNode::GetRotation, &SceneNode::SetRotation);
}
} // namespace

SceneNode::SceneNode(HashedName name) : m_name(name)
{
    RegisterSceneNodeProperties();
}

SceneNode::~SceneNode()
{
    for (uint32_t i = 0; i < m_children.Size(); ++i)
    {
        delete m_children.At(i);
    }
}

TypeDescriptor& SceneNode::Descriptor()
{
    static TypeDescriptor descriptor(&ReflectedObject::Descriptor(), "SceneNode");
    return descriptor;
}

SceneNode* SceneNode::AddChild(SceneNode* child)
{
    child->m_parent = this;
    m_children.PushBack(child);
    return child;
}

SceneNode* SceneNode::FindNode(HashedName name)
{
    if (m_name == name)
    {
        return this;
    }
    for (uint32_t i = 0; i < m_children.Size(); ++i)
    {
        if (SceneNode* found = m_children.At(i)->FindNode(name))
        {
            return found;
        }
    }
    return nullptr;
}
