/*
 * Checks how controller bindings kept as text become usable data. One test cuts a binding such as
 * "name(number)" into its parts, one turns control names into button or axis codes, and one
 * registers the binding record and reaches it through the factory, the property list and the
 * lookup by id. The first two work on plain tables of rows and need no setup. The last depends on
 * order: the serialisable manager is created first and destroyed after the test's object has gone.
 */
#include "Input/InputControllerConfiguration.h"

#include "Core/Factory.h"
#include "Core/FactoryRegistry.h"
#include "Core/ObjectRegistry.h"
#include "Core/PropertyDescriptor.h"
#include "Core/Serialisable.h"

#include <gtest/gtest.h>

#include <string>

// SplitBinding works in place: the text is cut at the first bracket that opens, and the number is
// written when one can be read after it. Otherwise the caller's number stays, so callers set their
// default beforehand.
TEST(InputControllerConfiguration, SplitBinding)
{
    struct Row
    {
        const char* text;
        const char* name;
        float number;
    };
    // "a(1)(2)" gives "a" and 1, so reading ends with the first number. The closing bracket may be
    // missing, and "a)(4" keeps its stray ")" in the name because the cut is at "(". "a()" and
    // "a(x)" lose the bracket but keep the default of 7.
    const Row rows[] = {
        {"xbox360_thumbstick_left_y(-0.5)", "xbox360_thumbstick_left_y", -0.5f},
        {"keyboard_esc", "keyboard_esc", 7.0f},
        {"xbox360_trigger_left(0.25", "xbox360_trigger_left", 0.25f},
        {"a(1)(2)", "a", 1.0f},
        {"a()", "a", 7.0f},
        {"a(x)", "a", 7.0f},
        {"(3)", "", 3.0f},
        {"a)(4", "a)", 4.0f},
        {"", "", 7.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.text);
        String text(row.text);
        // No row's text contains a 7, so a result of 7 means the number was left alone.
        float number = 7.0f;
        InputControllerConfiguration::SplitBinding(text, number);
        EXPECT_STREQ(text.Text(), row.name);
        EXPECT_EQ(number, row.number);
    }
}

TEST(InputControllerConfiguration, ControlNames)
{
    struct Row
    {
        const char* name;
        int32_t button;
        int32_t axis;
        ControlKind kind;
    };
    // Button codes are counted per device: the pad names run up to 13 and the keyboard names up to
    // 105. An axis name gives -1 as a button, and the reverse, so -1 from both lookups marks an
    // unknown name.
    const Row rows[] = {
        {"keyboard_esc", 5, -1, kControlButton},
        {"xbox360_a", 0, -1, kControlButton},
        {"xbox360_shoulder_right", 13, -1, kControlButton},
        {"xbox360_trigger_left", -1, 0, kControlAxis},
        {"xbox360_thumbstick_right_y", -1, 5, kControlAxis},
        {"keyboard_enter", 2, -1, kControlButton},
        {"keyboard_0", 18, -1, kControlButton},
        {"keyboard_z", 53, -1, kControlButton},
        {"keyboard_numpad9", 66, -1, kControlButton},
        {"keyboard_multiply", 67, -1, kControlButton},
        {"keyboard_add", 68, -1, kControlButton},
        {"keyboard_f12", 84, -1, kControlButton},
        {"keyboard_right_alt", 92, -1, kControlButton},
        {"keyboard_oem8", 100, -1, kControlButton},
        {"keyboard_minus", 103, -1, kControlButton},
        {"keyboard_numpad_enter", 105, -1, kControlButton},
        {"keyboard_escape", -1, -1, kControlUnknown},
        {"", -1, -1, kControlUnknown},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FindControlCode(row.name), row.button);
        EXPECT_EQ(FindAxisCode(row.name), row.axis);
        EXPECT_EQ(GetControlKind(row.name), row.kind);
    }
    HashMap<HashedName, int32_t> buttons;
    BuildControlNames(buttons);
    // 14 pad names plus 106 keyboard names. Two equal names or hashes would share one entry and
    // lower the count.
    EXPECT_EQ(buttons.Count(), 14u + 106u);
    HashMap<HashedName, int32_t> axes;
    BuildAxisNames(axes);
    EXPECT_EQ(axes.Count(), 6u);
}

TEST(InputControllerConfiguration, RegisteredWithItsThirtyTwoTextsInOrder)
{
    SerialisableManager::Create();
    RegisterInputControllerConfiguration();
    const uint64_t classHash = HashedName("input_controller_configuration").Value();
    ASSERT_TRUE(FactoryRegistry::Contains(classHash));
    const TypeDescriptor& descriptor = InputControllerConfiguration::Descriptor();
    EXPECT_EQ(descriptor.GetParent(), &Serialisable::Descriptor());
    const Vector<PropertyDescriptor*>& properties = descriptor.GetOwnProperties();
    // Stops the test here on a mismatch, since the lines below index up to 31.
    ASSERT_EQ(properties.Size(), 32u);
    EXPECT_EQ(properties[0]->GetName(), HashedName("move_attack_menu").Value());
    // Position 25 matters beyond this list: GetBinding(25) below must read the same text that this
    // property sets.
    EXPECT_EQ(properties[25]->GetName(), HashedName("pause").Value());
    EXPECT_EQ(properties[31]->GetName(), HashedName("skip").Value());
    for (uint32_t i = 0; i < 32; ++i)
    {
        // The kind has to be confirmed before the cast to ValueProperty in the next check.
        ASSERT_EQ(properties[i]->GetKind(), PropertyKind::Value);
        EXPECT_EQ(static_cast<ValueProperty*>(properties[i])->GetType(), PropertyType::String) << i;
    }

    // Made by its factory under an id, found by it, and a string property reads what was set.
    OwnedPtr<ReflectedObject> object;
    FactoryRegistry::Find(classHash)->Create(object, 0x5151);
    InputControllerConfiguration* record = InputControllerConfiguration::Find(0x5151);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->GetBinding(25).Text(), "");
    const auto* pause = static_cast<ValueProperty*>(properties[25]);
    const String text("keyboard_esc");
    // Set takes the value by address without its type, so the argument must point to a String, the
    // type checked in the loop above.
    ASSERT_TRUE(pause->Set(record, &text));
    EXPECT_STREQ(record->GetBinding(25).Text(), "keyboard_esc");
    EXPECT_EQ(InputControllerConfiguration::Find(0x5152), nullptr);
    // Assigning an empty pointer destroys the record, which also takes its id out of the lookup.
    // This happens while the manager still exists.
    object = OwnedPtr<ReflectedObject>();
    EXPECT_EQ(InputControllerConfiguration::Find(0x5151), nullptr);
    SerialisableManager::Destroy();
}
