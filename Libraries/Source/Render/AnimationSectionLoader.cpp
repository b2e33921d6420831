/*
 * Turns the animation section of a package into filed Animation objects. CreateGroup has to run
 * for a group before OnRecord receives a record of it, because OnRecord looks the group up and
 * uses it directly. Both reach the animation manager, which must exist while a package loads.
 */
#include "Render/AnimationSectionLoader.h"

#include "Core/ByteReader.h"
#include "Core/Format.h"
#include "Core/PackageLoader.h"
#include "Render/Animation.h"
#include "Render/AnimationManager.h"

SectionLoader* CreateAnimationSectionLoader(const PackageContext& context)
{
    return new AnimationSectionLoader(context);
}

void RegisterAnimationSectionLoader()
{
    RegisterSectionLoader(kAnimationSection, &CreateAnimationSectionLoader);
}

void UnregisterAnimationSectionLoader()
{
    // A null factory takes the place of the one registered for this section.
    RegisterSectionLoader(kAnimationSection, nullptr);
}

void AnimationSectionLoader::CreateGroup(uint64_t groupId)
{
    GetAnimationManager()->CreateGroup(GetScopeId(), groupId);
}

ResourceManager* AnimationSectionLoader::GetManager()
{
    return GetAnimationManager();
}

void AnimationSectionLoader::OnRecord(ByteReader& reader, const DirectoryEntry& entry)
{
    // Counted before reading, so the first record is reported as 0.
    const uint32_t recordIndex = m_recordIndex++;
    auto* group = static_cast<AnimationGroup*>(GetAnimationManager()->GetGroup(GetScopeId(), entry.groupId));
    // The animation is filed while still empty and then filled in place, which is why a failed
    // read has to take it out again.
    ResourceHandle animation = group->CreateAnimation(entry.resourceId);
    const char* problem = animation.Get<Animation>()->Read(reader);
    if (problem != nullptr)
    {
        // Nothing of a damaged record stays filed.
        group->Destroy(entry.resourceId, animation);
        Format text("Animation record {0} (id {1}, group {2}): {3}");
        text.Arg(recordIndex).Arg(static_cast<unsigned long long>(entry.resourceId))
            .Arg(static_cast<unsigned long long>(entry.groupId)).Arg(problem);
        FailDamaged(text.Text());
    }
}
