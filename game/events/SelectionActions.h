#pragma once
// Actions that move the camera, enter and leave cannon and unit mode, choose targets and show range
// information. The selection lives on the Player record; highlights, marker and arrow are the scene's.

#include "Core/OwnedPtr.h"
#include "Core/PausableTimer.h"
#include "Core/Vector3.h"
#include "events/GameAction.h"

#include <cstdint>

class CameraMoveEvent;
class DeselectCannonCommand;
class DeselectUnitsCommand;
class SelectCannonCommand;
class SelectCannonTargetCommand;
class SelectTargetTileCommand;
class SelectUnitsCommand;
class ShowRangeInfoCommand;

// Enters cannon mode (range type 2, shoot highlight) or unit mode (range type 1, move highlight).
class SelectModeAction : public GameAction
{
public:
    void Begin() override;
    void Update() override;

protected:
    SelectModeAction(int32_t player, int32_t tile, const char* sound, int32_t rangeType, int32_t highlight);

private:
    int32_t m_player;
    int32_t m_tile;
    const char* m_sound;
    int32_t m_rangeType;
    int32_t m_highlight;
    uint32_t m_rangeChild = 0;
};

class SelectCannonAction : public SelectModeAction
{
public:
    explicit SelectCannonAction(SelectCannonCommand& event);
    SelectCannonCommand& GetEvent() const { return m_event; }

private:
    SelectCannonCommand& m_event;
};

class SelectUnitsAction : public SelectModeAction
{
public:
    explicit SelectUnitsAction(SelectUnitsCommand& event);
    SelectUnitsCommand& GetEvent() const { return m_event; }

private:
    SelectUnitsCommand& m_event;
};

class DeselectCannonAction : public GameAction
{
public:
    explicit DeselectCannonAction(DeselectCannonCommand& event) : GameAction(true), m_event(event) {}
    void Begin() override;

    DeselectCannonCommand& GetEvent() const { return m_event; }

private:
    DeselectCannonCommand& m_event;
};

class DeselectUnitsAction : public GameAction
{
public:
    explicit DeselectUnitsAction(DeselectUnitsCommand& event) : GameAction(true), m_event(event) {}
    void Begin() override;

    DeselectUnitsCommand& GetEvent() const { return m_event; }

private:
    DeselectUnitsCommand& m_event;
};

class SelectCannonTargetAction : public GameAction
{
public:
    explicit SelectCannonTargetAction(SelectCannonTargetCommand& event) : GameAction(true), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }
    void Update() override;

    SelectCannonTargetCommand& GetEvent() const { return m_event; }

private:
    SelectCannonTargetCommand& m_event;
};

class SelectSourceTileAction : public GameAction
{
public:
    explicit SelectSourceTileAction(SelectTargetTileCommand& event) : GameAction(true), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }
    void Update() override;

    SelectTargetTileCommand& GetEvent() const { return m_event; }

private:
    SelectTargetTileCommand& m_event;
};

class ShowRangeInfoAction : public GameAction
{
public:
    explicit ShowRangeInfoAction(ShowRangeInfoCommand& event) : GameAction(true), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }
    void Update() override;

    ShowRangeInfoCommand& GetEvent() const { return m_event; }

private:
    ShowRangeInfoCommand& m_event;
};

// Glides the camera from the event's start to its end position in 0.5 s, easing in and out; it
// arrives exactly at the end even when a frame jumps past the end of the glide.
class CameraMoveAction : public GameAction
{
public:
    explicit CameraMoveAction(CameraMoveEvent& event);
    void Begin() override;
    void Update() override;

    CameraMoveEvent& GetEvent() const { return m_event; }

    static constexpr float kDuration = 0.5f;

private:
    CameraMoveEvent& m_event;
    Vector3 m_start;
    Vector3 m_end;
    OwnedPtr<PausableTimer> m_timer;
};
