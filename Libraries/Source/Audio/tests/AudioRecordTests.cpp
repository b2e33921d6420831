// Registration of the five audio classes and finding the record in a loaded package's scope.
#include "Audio/AudioProperties.h"
#include "Core/FactoryRegistry.h"
#include "Core/HashedName.h"
#include "Core/PropertyDescriptor.h"
#include "Core/ResourceScope.h"
#include "Core/TypeDescriptor.h"

#include <gtest/gtest.h>

namespace
{
// Gives each test a new manager, the registered audio types and an empty scope to put objects in.
// The manager comes first because registration and the scope are built on it, and TearDown goes in
// the opposite order.
class AudioRecord : public testing::Test
{
public:
    void SetUp() override
    {
        SerialisableManager::Create();
        RegisterAudioTypes();
        m_scope = ResourceScope::Create(HashedName("Game").Value());
    }
    void TearDown() override
    {
        // The record lives in the scope, so the global pointer is cleared before the scope is
        // deleted.
        AudioProperties::Set(nullptr);
        delete m_scope;
        SerialisableManager::Destroy();
    }
    // Creates an object of the given class under the given name in the scope's "AudioProperties"
    // group, where Request looks for the record. Class and name are passed as hashes, so the class
    // must be registered already.
    ReflectedObject* Add(const char* className, const char* name)
    {
        const uint64_t groupId = HashedName("AudioProperties").Value();
        ResourceGroup* table = SerialisableManager::Get()->CreateGroup(m_scope->GetId(), groupId);
        ResourceHandle handle = static_cast<SerialisableTable*>(table)->CreateObject(
            HashedName(className).Value(), HashedName(name).Value());
        return GetSerialisableObject(handle);
    }
    ResourceScope* m_scope = nullptr;
};
} // namespace

TEST_F(AudioRecord, TheFiveClassesRegisterTheirKeysInStoredOrder)
{
    EXPECT_TRUE(AreAudioTypesRegistered());
    const struct
    {
        const TypeDescriptor& type;
        std::vector<const char*> keys;
    } classes[] = {
        {SoundWave::Descriptor(), {"name", "volume", "bank_index"}},
        {SoundDescription1D::Descriptor(),
         {"name", "volume", "streaming", "max_num_channels_globally", "waves"}},
        {SoundDescription3D::Descriptor(),
         {"name", "volume", "range", "threshold", "streaming", "max_num_channels_globally", "waves"}},
        {MusicTrack::Descriptor(), {"name", "volume", "bank_index"}},
        {AudioProperties::Descriptor(),
         {"audio_offset_y", "master_volume", "sound_volume", "music_volume", "ambience_volume",
          "wave_1d_bank_file_name", "wave_3d_bank_file_name", "music_bank_file_name", "sound_1d_container",
          "sound_3d_container", "music_container"}},
    };
    for (const auto& c : classes)
    {
        EXPECT_TRUE(FactoryRegistry::Contains(HashedName(c.type.GetName()).Value())) << c.type.GetName();
        const Vector<PropertyDescriptor*>& properties = c.type.GetOwnProperties();
        // Stops the test on a different count, because the loop below indexes keys by the
        // property's position and would run past its end.
        ASSERT_EQ(properties.Size(), c.keys.size()) << c.type.GetName();
        for (uint32_t i = 0; i < properties.Size(); ++i)
        {
            EXPECT_EQ(properties[i]->GetName(), HashedName(c.keys[i]).Value()) << c.keys[i];
        }
    }
}

TEST_F(AudioRecord, TheRecordIsFoundByNameAndClassAndItsAbsenceIsLoggedOnce)
{
    testing::internal::CaptureStderr();
    // The scope is still empty. The captured text is compared whole, so a second log line would
    // fail the test too.
    AudioProperties::Request(m_scope);
    EXPECT_EQ(AudioProperties::Get(), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "No \"audio\" record in the package: the game runs without sound\n");
    // Tells a search that found nothing from one that was never made, since Get returns null in
    // both cases.
    EXPECT_TRUE(AudioProperties::WasRequested());
    // Without a record: no volumes, no banks, nothing found.
    EXPECT_EQ(AudioProperties::GetSound1DCount(), 0u);
    EXPECT_EQ(FindSound1D(HashedName("menu_back")), nullptr);

    // An object of another class under the record's name is no record either.
    Add("wave", "audio");
    testing::internal::CaptureStderr();
    AudioProperties::Request(m_scope);
    EXPECT_EQ(AudioProperties::Get(), nullptr);
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());

    // Two objects are now named "audio", and only the class tells them apart. The earlier misses
    // are not remembered: a new Request searches again.
    ReflectedObject* record = Add("audio", "audio");
    AudioProperties::Request(m_scope);
    EXPECT_EQ(AudioProperties::Get(), record);
}
