/*
 * Translates control names from configuration text into numeric codes and registers the
 * configuration's bindings as named properties. Two tables, one for buttons and keys and one for
 * axes, are filled from fixed name lists on first use and then serve every lookup. Properties are
 * registered by walking an index at compile time, which ties each key in the list to the getter
 * and setter of the same index. A binding's text may carry a number in brackets, which is split
 * off before the name can be looked up.
 */
#include "Input/InputControllerConfiguration.h"

#include "Core/Factory.h"
#include "Core/FactoryRegistry.h"
#include "Core/ObjectRegistry.h"
#include "Core/PropertyRegistrar.h"
#include "Core/ValueText.h"

#include <cstring>
#include <string>
#include <utility>

namespace
{
// A name's position is its code, so xbox360_back is 4. Inserting a name in the middle would shift
// every code after it.
const char* const kPadButtonNames[] = {
    "xbox360_a",         "xbox360_b",         "xbox360_x",          "xbox360_y",
    "xbox360_back",      "xbox360_start",     "xbox360_dpad_up",    "xbox360_dpad_down",
    "xbox360_dpad_left", "xbox360_dpad_right", "xbox360_thumbstick_left", "xbox360_thumbstick_right",
    "xbox360_shoulder_left", "xbox360_shoulder_right",
};

const char* const kAxisNames[] = {
    "xbox360_trigger_left",      "xbox360_trigger_right",      "xbox360_thumbstick_left_x",
    "xbox360_thumbstick_left_y", "xbox360_thumbstick_right_x", "xbox360_thumbstick_right_y",
};

// The key words in keyboard-code order 0 to 105; ranges are filled in below.
std::vector<std::string> KeyboardNames()
{
    std::vector<std::string> names = {"backspace", "tab",        "enter",           "pause",       "capslock",
                                      "esc",       "spacebar",   "page_up",         "page_down",   "end",
                                      "home",      "left_arrow", "up_arrow",        "right_arrow", "down_arrow",
                                      "printscreen", "insert",   "delete"};
    // The 18 words above take codes 0 to 17, so the digits take 18 to 27 and the letters 28 to 53.
    for (char c = '0'; c <= '9'; ++c)
    {
        names.push_back(std::string(1, c));
    }
    for (char c = 'a'; c <= 'z'; ++c)
    {
        names.push_back(std::string(1, c));
    }
    for (const char* name : {"left_windows", "right_windows", "applications"})
    {
        names.push_back(name);
    }
    // After the three words at 54 to 56, the numpad digits take 57 to 66 and the operators below
    // 67 to 72.
    for (int n = 0; n <= 9; ++n)
    {
        names.push_back(std::string("numpad").append(std::to_string(n)));
    }
    for (const char* name : {"multiply", "add", "separator", "subtract", "decimal", "divide"})
    {
        names.push_back(name);
    }
    for (int n = 1; n <= 12; ++n)
    {
        // Appended, not added: GCC 12 warns falsely about operator+ on a short literal.
        names.push_back(std::string("f").append(std::to_string(n)));
    }
    // The function keys end at 84, so these eight take 85 to 92, the oem keys 93 to 100, and the
    // last five 101 to 105.
    for (const char* name : {"numlock", "scrolllock", "left_shift", "right_shift", "left_control", "right_control",
                             "left_alt", "right_alt"})
    {
        names.push_back(name);
    }
    for (int n = 1; n <= 8; ++n)
    {
        names.push_back("oem" + std::to_string(n));
    }
    for (const char* name : {"plus", "comma", "minus", "period", "numpad_enter"})
    {
        names.push_back(name);
    }
    // The prefix keeps key names apart from the pad names that share their table.
    for (std::string& name : names)
    {
        name = "keyboard_" + name;
    }
    return names;
}

void Add(HashMap<HashedName, int32_t>& table, const char* name, int32_t code)
{
    const HashedName hashed(HashText(name));
    hashed.Announce(name);
    table.Insert(hashed, code);
}

struct ControlTables
{
    ControlTables()
    {
        BuildControlNames(buttons);
        BuildAxisNames(axes);
    }
    HashMap<HashedName, int32_t> buttons;
    HashMap<HashedName, int32_t> axes;
};

// Built on the first call, so lookups do not depend on the order in which globals are initialised.
// The builders must not call a lookup, as that would enter this initialisation again.
ControlTables& Tables()
{
    static ControlTables tables;
    return tables;
}

// Codes start at 0, so -1 is free to mean an unknown name, and callers must test for >= 0 rather
// than for non-zero.
int32_t Lookup(const HashMap<HashedName, int32_t>& table, const char* name)
{
    const HashedName hashed(HashText(name));
    return table.Contains(hashed) ? table.Get(hashed) : -1;
}

template <uint32_t I> void AddProperty(PropertyRegistrar<InputControllerConfiguration>& registrar)
{
    using C = InputControllerConfiguration;
    registrar.Value(C::kPropertyKeys[I], &C::Get<I>, &C::Set<I>);
    // Stops the recursion at the last key; a plain if would still instantiate the next index,
    // which has no property.
    if constexpr (I + 1 < C::kPropertyCount)
    {
        AddProperty<I + 1>(registrar);
    }
}
} // namespace

// The order must match the indices of Get and Set: confirm is index 3. A list shorter than
// kPropertyCount still compiles and leaves null keys at the end.
const char* const InputControllerConfiguration::kPropertyKeys[kPropertyCount] = {
    "move_attack_menu",
    "build_menu",
    "cannon_menu",
    "confirm",
    "cancel",
    "cursor_left",
    "cursor_right",
    "cursor_up",
    "cursor_down",
    "previous_menu_item",
    "next_menu_item",
    "decrease_num_soldiers_to_move",
    "increase_num_soldiers_to_move",
    "game_room_enter",
    "game_room_invite",
    "game_room_search",
    "game_room_select",
    "game_room_set_ready",
    "game_room_back",
    "game_room_confirm_invitations",
    "game_end_turn",
    "menu_navigate_up",
    "menu_navigate_down",
    "menu_navigate_left",
    "menu_navigate_right",
    "pause",
    "pan_x",
    "pan_y",
    "toggle_camera_view",
    "scoreboard_scroll_top",
    "scoreboard_view_profile",
    "skip",
};

InputControllerConfiguration::InputControllerConfiguration(uint64_t id) : Serialisable(id) {}

TypeDescriptor& InputControllerConfiguration::Descriptor()
{
    static TypeDescriptor descriptor(&Serialisable::Descriptor(), "input_controller_configuration");
    return descriptor;
}

InputControllerConfiguration* InputControllerConfiguration::Find(uint64_t id)
{
    return ObjectRegistry::FindObjectOf<InputControllerConfiguration>(id);
}

// Turns "xbox360_trigger_left(0.5)" into the name and 0.5. Without a bracket both arguments stay
// as they were, so the caller can preset a default number.
void InputControllerConfiguration::SplitBinding(String& text, float& number)
{
    const char* begin = text.Text();
    const char* open = std::strchr(begin, '(');
    if (open == nullptr)
    {
        return;
    }
    const char* close = std::strchr(open + 1, ')');
    // With no closing bracket the rest of the text is taken as the number; anything after a
    // closing one is dropped. This is copied before text is replaced, because the pointers lead
    // into it.
    const std::string argument = close != nullptr ? std::string(open + 1, close) : std::string(open + 1);
    float value = 0.0f;
    const bool read = FromText(String(argument.c_str()), value) == 0;
    text = String(std::string(begin, open).c_str());
    // A number that cannot be read leaves the caller's value in place, though the bracket has
    // already been cut from the name.
    if (read)
    {
        number = value;
    }
}

void RegisterInputControllerConfiguration()
{
    FactoryRegistry::Register(OwnedPtr<Factory>(new FactoryOf<InputControllerConfiguration>()));
    PropertyRegistrar<InputControllerConfiguration> registrar;
    AddProperty<0>(registrar);
}

void BuildControlNames(HashMap<HashedName, int32_t>& table)
{
    for (int32_t code = 0; code < 14; ++code)
    {
        Add(table, kPadButtonNames[code], code);
    }
    const std::vector<std::string> keys = KeyboardNames();
    for (std::size_t code = 0; code < keys.size(); ++code)
    {
        // Key codes start again at 0 in the same table: xbox360_a and keyboard_backspace both give
        // 0. A code therefore means something only together with the kind of device.
        Add(table, keys[code].c_str(), static_cast<int32_t>(code));
    }
}

void BuildAxisNames(HashMap<HashedName, int32_t>& table)
{
    for (int32_t code = 0; code < 6; ++code)
    {
        Add(table, kAxisNames[code], code);
    }
}

int32_t FindControlCode(const char* name)
{
    return Lookup(Tables().buttons, name);
}

int32_t FindAxisCode(const char* name)
{
    return Lookup(Tables().axes, name);
}

// The two tables share no names, so the order of the tests does not change the answer;
// xbox360_thumbstick_left is a button and xbox360_thumbstick_left_x an axis.
ControlKind GetControlKind(const char* name)
{
    if (Lookup(Tables().axes, name) >= 0)
    {
        return kControlAxis;
    }
    return Lookup(Tables().buttons, name) >= 0 ? kControlButton : kControlUnknown;
}
