// The input configuration record "input_controller_configuration": one binding text per game
// command, with the vocabulary of control names (pad buttons, pad axes, keyboard keys) and the
// splitter of name(argument) texts. The game takes its bindings from the built-in defaults; this
// record is registered so that packages may carry it.
#pragma once

#include "Core/HashMap.h"
#include "Core/HashedName.h"
#include "Core/Serialisable.h"
#include "Core/String.h"

#include <cstdint>

class InputControllerConfiguration : public Serialisable
{
public:
    static constexpr uint32_t kPropertyCount = 32;
    static const char* const kPropertyKeys[kPropertyCount];

    explicit InputControllerConfiguration(uint64_t id = 0);
    static TypeDescriptor& Descriptor();
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }

    // The record under the id when it is of this class; null otherwise.
    static InputControllerConfiguration* Find(uint64_t id);
    // name(argument): the text keeps the name, the argument read as a float goes to number (left
    // unchanged when it does not read). A text without "(" is left as it is.
    static void SplitBinding(String& text, float& number);

    String GetBinding(uint32_t index) const { return m_bindings[index]; }
    void SetBinding(uint32_t index, const String& text) { m_bindings[index] = text; }

    template <uint32_t I> String Get() const { return m_bindings[I]; }
    template <uint32_t I> void Set(const String& text) { m_bindings[I] = text; }

private:
    String m_bindings[kPropertyCount];
};

void RegisterInputControllerConfiguration();

void BuildControlNames(HashMap<HashedName, int32_t>& table);
void BuildAxisNames(HashMap<HashedName, int32_t>& table);

enum ControlKind : int32_t
{
    kControlButton = 0,
    kControlAxis = 1,
    kControlUnknown = 2,
};

// Look-ups on the two tables, built on first use; -1 for a name that is not there.
int32_t FindControlCode(const char* name);
int32_t FindAxisCode(const char* name);
ControlKind GetControlKind(const char* name);
