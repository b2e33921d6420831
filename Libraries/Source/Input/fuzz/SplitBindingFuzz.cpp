/*
 * Splits arbitrary bytes as a binding text and looks up what remains; the string copy adds the
 * terminating null that the raw input lacks.
 */
#include "Input/InputControllerConfiguration.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    String binding(text.c_str());
    float number = 0.0f;
    InputControllerConfiguration::SplitBinding(binding, number);
    FindControlCode(binding.Text());
    FindAxisCode(binding.Text());
    GetControlKind(binding.Text());
    return 0;
}
