// The effect records: registration of the eight classes, the texture look-up, and the signals of the
// system configuration.
#include "ParticleTestSupport.h"

#include <gtest/gtest.h>

#include "Core/Factory.h"
#include "Core/FactoryRegistry.h"
#include "Core/PropertyRegistrar.h"
#include "Core/PropertyDescriptor.h"
#include "Core/ResourceScope.h"
#include "Render/Geometry.h"
#include "Render/Texture.h"

namespace
{
class Records : public ::testing::Test
{
protected:
    ParticleRecords m_records;
};

// Keeps what a signal delivers so that the test can compare it afterwards. The element pointers
// are compared only, never followed.
class Listener
{
public:
    void OnList(ListIterator& list)
    {
        ++calls;
        elements.clear();
        for (; !list.AtEnd(); list.Advance())
        {
            // The iterator yields the address of the list slot as an untyped pointer. The slot
            // holds an object pointer, so the cast adds one level and the dereference takes it off
            // again.
            elements.push_back(*static_cast<ReflectedObject* const*>(list.Current()));
        }
    }
    // Reads the list from inside the signal, which tells whether it is still filled at that
    // moment. The initial -1 stays if the signal never comes.
    void OnDestroyed() { listSizeAtDestruction = static_cast<int>(watched->GetEmitterList().Size()); }

    int calls = 0;
    std::vector<ReflectedObject*> elements;
    const ParticleSystemConfiguration* watched = nullptr;
    int listSizeAtDestruction = -1;
};
} // namespace

TEST_F(Records, EveryClassHasAFactoryMakingThatClass)
{
    const char* names[] = {"BezierCurve",           "ColourCurve",           "VariationCurve",
                           "ParticleSystemConfiguration", "ParticleEmitterConfiguration", "Colour4VariationCurve",
                           "Vector3VariationCurve", "DirectionVariationCurve"};
    for (const char* name : names)
    {
        const Factory* factory = FactoryRegistry::Find(HashText(name));
        ASSERT_NE(factory, nullptr) << name;
        OwnedPtr<ReflectedObject> object;
        factory->Create(object, 77);
        ASSERT_NE(object.Get(), nullptr) << name;
        // Finding a factory is not enough: one registered under another class's name would be
        // caught here.
        EXPECT_STREQ(object->GetClassDescriptor().GetName(), name);
    }
    // Adding or dropping a registered property changes this count, so the number has to be updated
    // with it.
    EXPECT_EQ(ParticleEmitterConfiguration::Descriptor().CountProperties(), 25u);
}

TEST_F(Records, TheTextureIsLookedUpOnceBoundAndAgainOnEveryChange)
{
    CreateGeometryAndTextureManagers();
    ResourceScope* scope = ResourceScope::Create(HashText("Game"));
    auto* group = static_cast<TextureGroup*>(GetTextureManager()->CreateGroup(scope->GetId(), 0));
    // The two widths, 64 and 128, tell below which texture was found.
    group->Add(new Texture(HashText("spark.dds"), nullptr, 0, 64, 64, false));
    group->Add(new Texture(HashText("smoke.dds"), nullptr, 0, 128, 128, false));
    // Makes the scope known to the table that Bind passes on, so the look-up has somewhere to find
    // the textures. It has to come before Bind.
    m_records.Table().OnPackageLoaded(scope);

    ParticleEmitterConfiguration* c = m_records.Emitter();
    c->SetParticleTexture(HashText("spark.dds"));
    EXPECT_TRUE(c->GetTexture().IsEmpty()); // not bound: only stored
    m_records.Bind(c);
    ASSERT_TRUE(c->GetTexture().IsLoaded());
    EXPECT_EQ(c->GetTexture().Get<Texture>()->GetWidth(), 64u);
    c->SetParticleTexture(HashText("smoke.dds"));
    EXPECT_EQ(c->GetTexture().Get<Texture>()->GetWidth(), 128u);
    c->SetParticleTexture(HashText("missing.dds"));
    // A name that is not found clears the texture; the smoke one from the previous call is not
    // kept.
    EXPECT_TRUE(c->GetTexture().IsEmpty());

    // Destroyed by hand because the fixture would keep the configuration until after the scope and
    // the texture manager are gone, and it holds a texture handle.
    m_records.Destroy(c);
    delete scope;
    DestroyGeometryAndTextureManagers();
}

TEST_F(Records, ChildrenOfAnotherClassAreStoredAsNull)
{
    ParticleEmitterConfiguration* c = m_records.Emitter();
    // Writing through the property takes any reflected object, so the class is checked at run time
    // rather than by the compiler.
    const auto* children = static_cast<const ObjectListProperty*>(
        ParticleEmitterConfiguration::Descriptor().FindProperty(HashText("Children")));
    ASSERT_NE(children, nullptr);
    children->Resize(c, 2);
    // A curve is not an emitter configuration, so its slot becomes null. The slot itself stays,
    // and the valid element keeps index 1.
    children->SetElementObject(c, 0, m_records.Constant(1.0f));
    children->SetElementObject(c, 1, m_records.Emitter());
    ASSERT_EQ(c->GetChildList().Size(), 2u);
    EXPECT_EQ(c->GetChildList()[0], nullptr);
    EXPECT_NE(c->GetChildList()[1], nullptr);
}

TEST_F(Records, ListEditsSignalWithTheReferencesConcerned)
{
    ParticleEmitterConfiguration* a = m_records.Emitter();
    ParticleEmitterConfiguration* b = m_records.Emitter();
    ParticleEmitterConfiguration* c = m_records.Emitter();
    ParticleEmitterConfiguration* d = m_records.Emitter();
    ParticleSystemConfiguration* system = m_records.System({a, b});
    Listener added;
    Listener removed;
    auto addedDelegate = MakeDelegate(&added, &Listener::OnList);
    auto removedDelegate = MakeDelegate(&removed, &Listener::OnList);
    system->ConnectEmittersAdded(addedDelegate);
    system->ConnectEmittersRemoved(removedDelegate);

    const auto* list = static_cast<const ObjectListProperty*>(
        ParticleSystemConfiguration::Descriptor().FindProperty(HashText("ParticleEmitterConfigurations")));
    Vector<ReflectedObject*> two;
    two.PushBack(c);
    two.PushBack(d);
    // The iterator reads straight from two, which therefore has to live until the insertion is
    // done.
    OwnedPtr<ListIterator> values(
        new PropertyDetail::VectorListIterator<ParticleSystemConfiguration, ReflectedObject*,
                                               PropertyDetail::ElementTraits<ReflectedObject*>>(&two));
    // Inserting at 1 turns a, b into a, c, d, b. Both new elements arrive in one signal, not one
    // each.
    ASSERT_TRUE(list->InsertRange(system, 1, *values));
    EXPECT_EQ(added.calls, 1);
    EXPECT_EQ(added.elements, (std::vector<ReflectedObject*>{c, d}));
    EXPECT_EQ(system->GetEmitterList()[1], c);
    EXPECT_EQ(system->GetEmitterList()[3], b);

    ASSERT_TRUE(system->EraseEmitters(0, 2));
    EXPECT_EQ(removed.calls, 1);
    // The signal names the removed elements a and c, leaving d and b in the list.
    EXPECT_EQ(removed.elements, (std::vector<ReflectedObject*>{a, c}));

    Listener destroyed;
    destroyed.watched = system;
    auto destroyedDelegate = MakeDelegate(&destroyed, &Listener::OnDestroyed);
    system->ConnectDestroyed(destroyedDelegate);
    // The system goes while the listeners and delegates connected to it are still in scope.
    m_records.Destroy(system);
    // The destroyed signal comes while d and b are still listed, so a receiver can still go
    // through the emitters.
    EXPECT_EQ(destroyed.listSizeAtDestruction, 2);
}
