#include "Render/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace
{

// Points the process at a display nobody serves, and puts the environment back afterwards.
class UnreachableDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : kNames)
        {
            const char* value = std::getenv(name);
            m_saved.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        }
        setenv("DISPLAY", ":979", 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
    }
    void TearDown() override
    {
        for (std::size_t i = 0; i < m_saved.size(); ++i)
        {
            if (m_saved[i])
            {
                setenv(kNames[i], m_saved[i]->c_str(), 1);
            }
            else
            {
                unsetenv(kNames[i]);
            }
        }
    }

    static constexpr const char* kNames[] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    std::vector<std::optional<std::string>> m_saved;
};

} // namespace

// A window drawn nowhere would let the game run unseen while it reports its frames as shown.
TEST_F(UnreachableDisplay, GivesNoWindowAndNoDesktopRatherThanOnesDrawnNowhere)
{
    uint32_t width = 0;
    uint32_t height = 0;
    EXPECT_FALSE(GetDesktopSize(width, height));
    Window window(String("unreachable"), 64, 64, 0);
    EXPECT_EQ(window.GetHandle(), nullptr);
}
