/*
 * Keeps the top-level emitter records of an effect and tells listeners when that list is edited.
 * InsertEmitter and EraseEmitters do not touch the list themselves: they go through the registered
 * list property, whose notifications lead to the OnEmitters methods, and the insertion and erasure
 * ones send the signals. RegisterProperties must therefore have run before the first edit. A
 * second copy of the list, refreshed after each notification, lets an erasure name the records
 * that have gone.
 */
#include "Particles/ParticleSystemConfiguration.h"

#include "Core/Factory.h"
#include "Core/FactoryRegistry.h"
#include "Core/PropertyRegistrar.h"

namespace
{
// An iterator over a copy of some references, owned with the copy.
class ReferenceCopyIterator final : public ListIterator
{
public:
    // Takes the references over, so a change to the stored list during an emission does not
    // disturb the walk.
    explicit ReferenceCopyIterator(Vector<ParticleEmitterConfiguration*>&& list) : m_list(std::move(list)) {}

    bool AtEnd() const override { return m_cursor >= m_list.Size(); }
    void Advance() override
    {
        if (!AtEnd())
        {
            ++m_cursor;
        }
    }
    const void* Current() const override
    {
        if (AtEnd())
        {
            return nullptr;
        }
        // Callers get the address of a ReflectedObject pointer, so the element is converted into
        // this member first. The address is the same for each element, and what it holds changes
        // with the next call after Advance.
        m_current = m_list[m_cursor];
        return &m_current;
    }
    uint32_t Count() const override { return static_cast<uint32_t>(m_list.Size()); }

private:
    Vector<ParticleEmitterConfiguration*> m_list;
    uint32_t m_cursor = 0;
    mutable ReflectedObject* m_current = nullptr;
};

const ObjectListProperty& EmitterListProperty()
{
    // The name must match the one given in RegisterProperties, and the property must be registered
    // by now, as the result is dereferenced at once.
    return *static_cast<const ObjectListProperty*>(
        ParticleSystemConfiguration::Descriptor().FindProperty(HashText("ParticleEmitterConfigurations")));
}

template <class T>
void RegisterFactory()
{
    FactoryRegistry::Register(OwnedPtr<Factory>(new FactoryOf<T>()));
}
} // namespace

ParticleSystemConfiguration::ParticleSystemConfiguration(uint64_t id) : Serialisable(id) {}

ParticleSystemConfiguration::~ParticleSystemConfiguration()
{
    m_destroyed.Emit();
}

TypeDescriptor& ParticleSystemConfiguration::Descriptor()
{
    static TypeDescriptor descriptor(&Serialisable::Descriptor(), GetClassName());
    return descriptor;
}

void ParticleSystemConfiguration::RegisterProperties()
{
    using C = ParticleSystemConfiguration;
    ListNotificationFunctions<C> notifications;
    notifications.inserted = &C::OnEmittersInserted;
    notifications.elementsSet = &C::OnEmittersSet;
    notifications.erased = &C::OnEmittersErased;
    PropertyRegistrar<C>()
        .ObjectList("ParticleEmitterConfigurations", &C::m_emitterConfigurations, ListProperty::kDefaultMaxCount,
                    notifications)
        .Value("Hidden", &C::IsHidden, &C::SetHidden);
}

OwnedPtr<ListIterator> ParticleSystemConfiguration::GetEmitterConfigurations() const
{
    using Element = ParticleEmitterConfiguration;
    // Walks the stored list itself, unlike the iterators the signals carry, so it must not outlive
    // this object.
    return OwnedPtr<ListIterator>(
        new PropertyDetail::VectorListIterator<ParticleSystemConfiguration, Element*,
                                               PropertyDetail::ObjectElementTraits<Element>>(&m_emitterConfigurations));
}

bool ParticleSystemConfiguration::InsertEmitter(uint32_t index, ParticleEmitterConfiguration* configuration)
{
    // The property expects the address of a base class pointer. The address of the parameter would
    // have another type, so the pointer is converted into a local first.
    ReflectedObject* element = configuration;
    return EmitterListProperty().Insert(this, index, &element);
}

bool ParticleSystemConfiguration::EraseEmitters(uint32_t index, uint32_t count)
{
    return EmitterListProperty().EraseRange(this, index, count);
}

void ParticleSystemConfiguration::OnEmittersInserted(uint32_t first, uint32_t count)
{
    Vector<ParticleEmitterConfiguration*> added;
    // The new elements are already in the list. After two are inserted at index 1 of a list of
    // three, it holds five and entries 1 and 2 are copied.
    for (uint32_t i = first; i < first + count && i < m_emitterConfigurations.Size(); ++i)
    {
        added.PushBack(m_emitterConfigurations[i]);
    }
    // Brought up to date before the signal goes out, so a listener that edits the list in turn
    // works from the right copy.
    RememberList();
    ReferenceCopyIterator iterator(std::move(added));
    m_emittersAdded.Emit(iterator);
}

void ParticleSystemConfiguration::OnEmittersErased(uint32_t first, uint32_t count)
{
    Vector<ParticleEmitterConfiguration*> removed;
    // Reads the remembered list, where the erased elements still stand: erasing two at index 1 of
    // four takes entries 1 and 2 from it. RememberList may only follow after this loop.
    for (uint32_t i = first; i < first + count && i < m_lastList.Size(); ++i)
    {
        removed.PushBack(m_lastList[i]);
    }
    RememberList();
    ReferenceCopyIterator iterator(std::move(removed));
    m_emittersRemoved.Emit(iterator);
}

// Replacing elements in place sends no signal, but the copy has to follow, or a later erasure
// would name the replaced records.
void ParticleSystemConfiguration::OnEmittersSet(uint32_t, uint32_t)
{
    RememberList();
}

void RegisterParticleTypes()
{
    // Properties come before factories, so a class cannot be made by its factory while its
    // descriptor still lacks them.
    ParticleSystemConfiguration::RegisterProperties();
    ParticleEmitterConfiguration::RegisterProperties();
    BezierCurve::RegisterProperties();
    ColourCurve::RegisterProperties();
    VariationCurve::RegisterProperties();
    Colour4VariationCurve::RegisterProperties();
    Vector3VariationCurve::RegisterProperties();
    DirectionVariationCurve::RegisterProperties();

    RegisterFactory<BezierCurve>();
    RegisterFactory<ColourCurve>();
    RegisterFactory<VariationCurve>();
    RegisterFactory<ParticleSystemConfiguration>();
    RegisterFactory<ParticleEmitterConfiguration>();
    RegisterFactory<Colour4VariationCurve>();
    RegisterFactory<Vector3VariationCurve>();
    RegisterFactory<DirectionVariationCurve>();
}
