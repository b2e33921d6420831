#include "Input/ScriptedInput.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    InputScript script;
    std::string error;
    if (ParseInputScript(reinterpret_cast<const char*>(data), size, "fuzz", script, error))
    {
        // A script that reads plays to its end without a window.
        ScriptedInput source(script, nullptr);
        for (int frame = 0; frame < 64 && !source.IsFinished(); ++frame)
        {
            source.BeginFrame();
        }
    }
    return 0;
}
