#pragma once
// The in-match debug menu: a title and numbered items, the item with id n at position n. The
// changed flag tells the overlay that the selection or a text moved since it last listed the menu.

#include "Core/SharedPtr.h"
#include "Core/String.h"
#include "Core/Vector.h"

#include <cstdint>

class DebugMenuItem
{
public:
    DebugMenuItem(const String& text, uint32_t id, bool enabled = true, bool visible = true)
        : m_text(text), m_id(id), m_enabled(enabled), m_visible(visible)
    {
    }

    const String& GetText() const { return m_text; }
    uint32_t GetId() const { return m_id; }
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    void SetText(const String& text) { m_text = text; }

private:
    String m_text;
    uint32_t m_id;
    bool m_enabled;
    bool m_visible;
};

class DebugMenu
{
public:
    explicit DebugMenu(const String& title = String()) : m_title(title) {}

    const String& GetTitle() const { return m_title; }
    // Stores the item at the position of its id, growing the menu to it; the first item becomes current.
    void AddItem(const SharedPtr<DebugMenuItem>& item);
    // Null for a position without an item or beyond the last.
    DebugMenuItem* GetItem(uint32_t index) const;
    uint32_t GetNumItems() const { return static_cast<uint32_t>(m_items.Size()); }
    // Null before the first item is added.
    DebugMenuItem* GetCurrentItem() const { return m_current.Get(); }
    void SetCurrentItem(const SharedPtr<DebugMenuItem>& item);
    // By id; nothing for a position without an item.
    void SetCurrentItem(uint32_t id);
    bool HasChanged() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }
    // Marks the menu changed: a text the overlay shows was rebuilt.
    void SetItemText(uint32_t id, const String& text);

    // The next (previous) enabled, visible item, wrapping; the current one stays when no other is.
    void SelectNext();
    void SelectPrevious();
    // The first enabled, visible item from position 0; nothing changes when there is none.
    void SelectFirst();

private:
    void Step(int32_t direction);
    bool IsAvailable(uint32_t index) const;

    String m_title;
    Vector<SharedPtr<DebugMenuItem>> m_items;
    SharedPtr<DebugMenuItem> m_current;
    bool m_changed = false;
};

// The menu as lines: the title, then "{marker}{index}: {text}" for every visible item, the marker
// "X" for a disabled item, "*" for the current one and " " otherwise.
Vector<String> ListDebugMenu(const DebugMenu& menu);
// Mode 1 draws the lines on screen every frame; any other mode writes them to the debug output
// (mode 0 closing with "--"), and only when the menu changed. Clears the changed flag.
void PrintDebugMenu(DebugMenu& menu, int32_t mode);
