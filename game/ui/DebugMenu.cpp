/*
 * Holds debug menu items in slots numbered by their ids, moves a selection over them and prints
 * the result as text. Ids may leave gaps, so a slot can be empty and is looked up through GetItem,
 * whose null result must be checked. Edits and selection changes raise a changed flag, which
 * PrintDebugMenu uses to skip needless printing and then clears.
 */
#include "ui/DebugMenu.h"

#include "Core/Colour.h"
#include "Core/Format.h"
#include "Core/Vector2.h"
#include "Platform/PlatformHelpers.h"
#include "Render/DebugText.h"

void DebugMenu::AddItem(const SharedPtr<DebugMenuItem>& item)
{
    if (item.Get() == nullptr)
    {
        return;
    }
    const std::size_t position = item->GetId();
    // The id is the index: adding id 5 to an empty menu makes six slots, of which 0 to 4 stay
    // null. A second item with the same id takes over the slot.
    if (m_items.Size() <= position)
    {
        m_items.Resize(position + 1);
    }
    m_items[position] = item;
    if (m_current.Get() == nullptr)
    {
        m_current = item;
    }
    m_changed = true;
}

DebugMenuItem* DebugMenu::GetItem(uint32_t index) const
{
    return index < m_items.Size() ? m_items[index].Get() : nullptr;
}

void DebugMenu::SetCurrentItem(const SharedPtr<DebugMenuItem>& item)
{
    m_current = item;
    m_changed = true;
}

void DebugMenu::SetCurrentItem(uint32_t id)
{
    // The lookup also guards the index below; an unknown id or an empty slot leaves the selection
    // alone.
    if (GetItem(id) != nullptr)
    {
        SetCurrentItem(m_items[id]);
    }
}

void DebugMenu::SetItemText(uint32_t id, const String& text)
{
    if (DebugMenuItem* item = GetItem(id))
    {
        item->SetText(text);
        m_changed = true;
    }
}

bool DebugMenu::IsAvailable(uint32_t index) const
{
    const DebugMenuItem* item = GetItem(index);
    return item != nullptr && item->IsEnabled() && item->IsVisible();
}

void DebugMenu::Step(int32_t direction)
{
    const uint32_t count = GetNumItems();
    if (count < 2 || m_current.Get() == nullptr)
    {
        return;
    }
    // Relies on the current item's id being a slot of this menu, since the search below ends on
    // coming back to it.
    const uint32_t start = m_current->GetId();
    uint32_t position = start;
    do
    {
        // Wraps at both ends and passes over unavailable slots: with four slots, a step forward
        // from 3 tries 0, then 1 if 0 is disabled. If nothing else is available the selection
        // returns to where it began.
        position = direction > 0 ? (position + 1 == count ? 0 : position + 1)
                                 : (position == 0 ? count - 1 : position - 1);
    } while (position != start && !IsAvailable(position));
    SetCurrentItem(m_items[position]);
}

void DebugMenu::SelectNext()
{
    Step(1);
}

void DebugMenu::SelectPrevious()
{
    Step(-1);
}

// Leaves the selection unchanged when no item is available.
void DebugMenu::SelectFirst()
{
    for (uint32_t i = 0; i < GetNumItems(); ++i)
    {
        if (IsAvailable(i))
        {
            SetCurrentItem(m_items[i]);
            return;
        }
    }
}

Vector<String> ListDebugMenu(const DebugMenu& menu)
{
    Vector<String> lines;
    lines.PushBack(menu.GetTitle());
    const DebugMenuItem* current = menu.GetCurrentItem();
    for (uint32_t i = 0; i < menu.GetNumItems(); ++i)
    {
        const DebugMenuItem* item = menu.GetItem(i);
        if (item == nullptr || !item->IsVisible())
        {
            continue;
        }
        // Disabled wins over selected, so a disabled current item shows "X". An enabled current
        // item in slot 2 with text "Speed" reads "*2: Speed"; hidden items are left out without
        // renumbering the rest.
        const char* marker = !item->IsEnabled()                                        ? "X"
                             : current != nullptr && item->GetId() == current->GetId() ? "*"
                                                                                       : " ";
        lines.PushBack(String(Format("{0}{1}: {2}").Arg(marker).Arg(i).Arg(item->GetText()).Text()));
    }
    return lines;
}

void PrintDebugMenu(DebugMenu& menu, int32_t mode)
{
    // Mode 1 draws on every call, changed or not; the other modes print only after a change.
    if (mode != 1 && !menu.HasChanged())
    {
        return;
    }
    const Vector<String> lines = ListDebugMenu(menu);
    const Colour white(1.0f, 1.0f, 1.0f, 1.0f);
    for (uint32_t row = 0; row < lines.Size(); ++row)
    {
        if (mode == 1)
        {
            DrawDebugText(lines[row], white, 0.6f, Vector2(0.0f, 0.03f * static_cast<float>(row)), 0, 0,
                          Vector2(1.0f, 1.0f), 0, 0);
            continue;
        }
        String line(lines[row]);
        line.Append("\n");
        DebugPrint(line.Text());
    }
    if (mode == 0)
    {
        DebugPrint("--\n");
    }
    // Reached in mode 1 as well, so drawing also uses up a change that another mode would have
    // printed.
    menu.SetChanged(false);
}
