// The debug menu's selection steps over hidden and disabled items and wraps; its listing marks the
// current and the disabled items.

#include "ui/DebugMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

struct ItemFlags
{
    bool enabled;
    bool visible;
};

// The position in the list becomes the item's id, so the numbers in a test case are ids and
// indices at once.
DebugMenu MakeMenu(const std::vector<ItemFlags>& flags)
{
    DebugMenu menu(String("Debug"));
    for (uint32_t id = 0; id < flags.size(); ++id)
    {
        const std::string text = "item " + std::to_string(id);
        menu.AddItem(SharedPtr<DebugMenuItem>(
            new DebugMenuItem(String(text.c_str()), id, flags[id].enabled, flags[id].visible)));
    }
    return menu;
}

constexpr ItemFlags kOn{true, true};
constexpr ItemFlags kHidden{true, false};
constexpr ItemFlags kDisabled{false, true};

} // namespace

// The step looks on from the current item until it finds one both enabled and visible. From 0 in
// {on, hidden, disabled, on} it passes 1 and 2 and stops at 3. With no other candidate it comes
// round to where it started.
TEST(DebugMenu, SelectionStepsToTheNextAvailableItemAndWraps)
{
    struct Case
    {
        const char* name;
        std::vector<ItemFlags> items;
        uint32_t from;
        bool forward;
        uint32_t to;
    };
    const Case cases[] = {
        {"next", {kOn, kOn, kOn}, 0, true, 1},
        {"over hidden and disabled", {kOn, kHidden, kDisabled, kOn}, 0, true, 3},
        {"last wraps to the first available", {kHidden, kOn, kOn, kOn}, 3, true, 1},
        {"all others unavailable", {kHidden, kOn, kDisabled}, 1, true, 1},
        {"previous wraps to the last available", {kOn, kOn, kDisabled}, 0, false, 1},
        {"previous over hidden", {kOn, kHidden, kOn}, 2, false, 0},
        {"one position", {kOn}, 0, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DebugMenu menu = MakeMenu(c.items);
        menu.SetCurrentItem(c.from);
        menu.SetChanged(false);
        if (c.forward)
        {
            menu.SelectNext();
        }
        else
        {
            menu.SelectPrevious();
        }
        EXPECT_EQ(menu.GetCurrentItem()->GetId(), c.to);
    }
}

// Adding id 3 to an empty menu makes four positions, of which 0 to 2 are empty until something is
// added there. The item added first stays current even when a lower id follows.
TEST(DebugMenu, ItemsSitAtTheirIdsAndTheFirstAddedIsCurrent)
{
    DebugMenu menu(String("Debug"));
    EXPECT_EQ(menu.GetCurrentItem(), nullptr);
    EXPECT_FALSE(menu.HasChanged());
    menu.AddItem(SharedPtr<DebugMenuItem>(new DebugMenuItem(String("three"), 3)));
    menu.AddItem(SharedPtr<DebugMenuItem>(new DebugMenuItem(String("one"), 1)));
    EXPECT_EQ(menu.GetNumItems(), 4u);
    EXPECT_EQ(menu.GetItem(0), nullptr);
    EXPECT_STREQ(menu.GetItem(1)->GetText().Text(), "one");
    EXPECT_EQ(menu.GetCurrentItem()->GetId(), 3u);
    EXPECT_TRUE(menu.HasChanged());
    // Empty positions are never chosen.
    menu.SelectNext();
    // From 3 the step wraps to the empty position 0, passes it and stops at 1.
    EXPECT_EQ(menu.GetCurrentItem()->GetId(), 1u);
    menu.SelectFirst();
    EXPECT_EQ(menu.GetCurrentItem()->GetId(), 1u);
}

TEST(DebugMenu, SelectFirstKeepsTheSelectionWhenNothingIsAvailable)
{
    DebugMenu menu = MakeMenu({kDisabled, kHidden, kDisabled});
    // An item can be made current directly although it is disabled; only the stepping looks at
    // availability.
    menu.SetCurrentItem(2u);
    menu.SetChanged(false);
    menu.SelectFirst();
    EXPECT_EQ(menu.GetCurrentItem()->GetId(), 2u);
    // A selection that did not move must not count as a change.
    EXPECT_FALSE(menu.HasChanged());
}

// A hidden item leaves no gap in the listing, and the others keep their own ids. X marks a
// disabled item and * the current one.
TEST(DebugMenu, ListingShowsVisibleItemsWithTheirMarkers)
{
    DebugMenu menu = MakeMenu({kOn, kHidden, kDisabled, kOn});
    menu.SetCurrentItem(3u);
    const Vector<String> lines = ListDebugMenu(menu);
    std::vector<std::string> texts;
    for (const String& line : lines)
    {
        texts.emplace_back(line.Text());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Debug", " 0: item 0", "X2: item 2", "*3: item 3"}));
    PrintDebugMenu(menu, 0);
    // Adding the items had set the flag, and printing clears it.
    EXPECT_FALSE(menu.HasChanged());
}
