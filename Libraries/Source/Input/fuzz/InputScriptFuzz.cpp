#include "Input/ScriptedInput.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{

// Waits end every third ask; even tiles and short clip names are found.
class AlternatingHost final : public InputScriptHost
{
public:
    bool IsConditionMet(InputScriptCondition) override { return ++m_asks % 3 == 0; }
    bool FindTilePoint(int32_t tile, int32_t& x, int32_t& y) override
    {
        x = tile;
        y = -tile;
        return tile % 2 == 0;
    }
    bool FindClipPoint(const std::string& clip, int32_t& x, int32_t& y) override
    {
        x = static_cast<int32_t>(clip.size());
        y = 0;
        return clip.size() < 8;
    }

private:
    uint32_t m_asks = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    InputScript script;
    std::string error;
    if (ParseInputScript(reinterpret_cast<const char*>(data), size, "fuzz", script, error))
    {
        // A script that reads plays to its end without a window, once without a host and once with one.
        for (int pass = 0; pass < 2; ++pass)
        {
            AlternatingHost host;
            ScriptedInput source(script, nullptr);
            if (pass == 1)
            {
                source.SetHost(&host);
            }
            for (int frame = 0; frame < 64 && !source.IsFinished(); ++frame)
            {
                source.BeginFrame();
            }
        }
    }
    return 0;
}
