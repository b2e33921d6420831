#include "Input/ScriptedInput.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{

// Waits end every third ask, screens every other; even tiles and short clip names are found, names
// of 8 to 11 characters exist but never show, longer ones do not exist. The bounds' clock runs a
// minute a frame, so bounds pass too.
class AlternatingHost final : public InputScriptHost
{
public:
    bool IsConditionMet(InputScriptCondition) override { return ++m_asks % 3 == 0; }
    bool IsScreenShown(int32_t screen) override { return (m_asks++ + static_cast<uint32_t>(screen)) % 2 == 0; }
    bool HasClip(const std::string& clip) override { return clip.size() < 12; }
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

double g_fuzzNow = 0.0;
double MinuteAFrame()
{
    return g_fuzzNow += 60.0;
}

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
            source.SetBoundClock(MinuteAFrame);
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
