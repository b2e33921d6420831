/*
 * Ties one animation clip to the properties of a node tree and runs it through an
 * AnimationController. Construction finds the clip and binds it; time then advances through
 * Update, but not before Start. Bind replaces the controller, while m_instance merely points at
 * the clip's entry in it, so the time and rate methods check that pointer first.
 */
#include "world/ClipPlayer.h"

#include "Core/PropertyDescriptor.h"
#include "Core/TypeDescriptor.h"
#include "Render/AnimationController.h"
#include "Render/AnimationManager.h"
#include "Render/SceneNode.h"

namespace
{
void BindPass(AnimationController& controller, SceneNode& node, PropertyType type)
{
    const uint64_t nodeName = node.GetName().Value();
    for (OwnedPtr<PropertyIterator> it = node.GetClassDescriptor().CreatePropertyIterator(); !it->AtEnd();
         it->Advance())
    {
        PropertyDescriptor* property = it->Current();
        if (property->GetKind() != PropertyKind::Value)
        {
            continue;
        }
        const auto* value = static_cast<const ValueProperty*>(property);
        if (value->GetType() == type && controller.CanBind(nodeName, value->GetName(), type))
        {
            controller.Bind(nodeName, value->GetName(), &node, value);
        }
    }
    // One type is bound through the whole subtree before the caller moves on to the next type.
    for (uint32_t i = 0; i < node.GetNumChildren(); ++i)
    {
        BindPass(controller, *node.GetChild(i), type);
    }
}
} // namespace

ClipPlayer::ClipPlayer(const ResourceScope* scope, SceneNode* node, HashedName clipName, float rate, float weight,
                       bool loop, bool extraFlag)
    : m_clipName(clipName), m_rate(rate), m_weight(weight), m_loop(loop), m_extraFlag(extraFlag)
{
    m_animation = FindAnimation(scope, clipName.Value());
    Bind(node);
}

ClipPlayer::~ClipPlayer()
{
    m_animation.Reset();
    delete m_controller;
}

void ClipPlayer::Bind(SceneNode* node)
{
    delete m_controller;
    m_controller = new AnimationController();
    // The old pointer came from the controller just deleted, so it must not outlive it, even on
    // the early return below.
    m_instance = nullptr;
    if (!m_animation.IsLoaded())
    {
        return;
    }
    m_controller->AddInstance(m_animation, m_startTime, m_rate, m_weight, m_loop);
    m_instance = m_controller->FindInstance(m_clipName.Value());
    // Without a node the instance still keeps time; it just has nothing bound to drive.
    if (node == nullptr)
    {
        return;
    }
    for (PropertyType type : {PropertyType::Bool, PropertyType::Float, PropertyType::Vector3, PropertyType::Quaternion})
    {
        BindPass(*m_controller, *node, type);
    }
}

void ClipPlayer::Rebind(SceneNode* node)
{
    // Read before Bind, which deletes the controller and starts the new instance at m_startTime.
    const float time = GetTime();
    const float rate = m_instance != nullptr ? m_instance->GetRate() : m_rate;
    Bind(node);
    if (m_instance != nullptr)
    {
        m_instance->SetTime(time);
        m_instance->SetRate(rate);
    }
}

void ClipPlayer::Update(float seconds)
{
    if (m_playing)
    {
        m_controller->Update(seconds);
    }
}

float ClipPlayer::GetTime() const
{
    return m_instance != nullptr ? m_instance->GetTime() : 0.0f;
}

float ClipPlayer::GetEndTime() const
{
    return m_instance != nullptr ? m_instance->GetEndTime() : 0.0f;
}

void ClipPlayer::SetTime(float seconds)
{
    if (m_instance != nullptr)
    {
        m_instance->SetTime(seconds);
    }
}

void ClipPlayer::SetRate(float rate)
{
    // Remembered as well, so a later Bind starts with this rate even if there is no instance now.
    m_rate = rate;
    if (m_instance != nullptr)
    {
        m_instance->SetRate(rate);
    }
}

bool ClipPlayer::IsFinished() const
{
    // A clip that is not loaded has length 0 and counts as over at once, unless it loops.
    return !m_loop && GetEndTime() <= GetTime();
}

void ClipPlayer::Rewind()
{
    m_controller->Rewind();
}
