#pragma once
// The in-match debug menu. Its items are not built yet; it keeps the changed flag the overlay reads.

class DebugMenu
{
public:
    void SetChanged() { m_changed = true; }
    bool HasChanged() const { return m_changed; }
    void ClearChanged() { m_changed = false; }

private:
    bool m_changed = false;
};
