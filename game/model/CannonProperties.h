/*
 * Keeps the cannon's tuning values in one serialisable record and offers them to the rest of the
 * game through free functions that read a single global pointer. Registration ties each member to
 * a text key, LoadGameProperties then finds the record, stores its address in the global and
 * checks prices and ranges. The accessors dereference that pointer without a test, so they may be
 * called only after that load has set it.
 */
#pragma once
// Cannon record "cannon": range, prices, shell limits, the firing animation's frames and the
// soldiers one shell kills.

#include <cstdint>

#include "Core/Serialisable.h"
#include "model/RecordKeyAccess.h"

// The class passes itself to RecordKeyAccess so that one getter and one setter template can serve
// the members, instantiated by member pointer as in GetKey<&R::m_price>.
class CannonProperties : public Serialisable, public RecordKeyAccess<CannonProperties>
{
public:
    explicit CannonProperties(uint64_t id = 0);
    ~CannonProperties() override;

    // Class "cannon", below the Serialisable descriptor (the after-load pass finds Serialisables by it).
    static TypeDescriptor& Descriptor();
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }

    // Members in stored member order: "shell_price" stands after "price", unlike registration.
    int32_t m_minimumRange = 0;
    // Loading demands a minimum of at least 1 and a maximum no smaller than it: 2 to 2 passes, 3
    // to 2 stops the game.
    int32_t m_maximumRange = 0;
    int32_t m_price = 0;
    // Like the cannon's own price it must be at least 1 at load, so the default 0 is not a usable
    // value.
    int32_t m_shellPrice = 0;
    float m_timeForBuild = 0.0f;
    float m_timeForBuildShell = 0.0f;
    float m_shellSpeed = 0.0f;
    int32_t m_maximumShells = 0;
    int32_t m_maximumShellsInTurn = 0;
    float m_turretAngleDelta = 0.0f;
    float m_turretReturnBeginFrame = 0.0f;
    float m_barrelAimBeginFrame = 0.0f;
    float m_barrelAimEndFrame = 0.0f;
    float m_barrelReturnBeginFrame = 0.0f;
    float m_barrelReturnEndFrame = 0.0f;
    float m_fireBeginFrame = 0.0f;
    float m_piratesSpecialCaseOrientationDisplacement = 0.0f;
    int32_t m_soldiersKilledPerShell = 0;
};

// Null until LoadGameProperties has looked the record up; a plain pointer that holds no reference.
extern CannonProperties* g_cannonProperties;

// Reads the record on each call, so a later load that replaces the pointer takes effect at once.
inline int32_t GetCannonMinimumRange()
{
    return g_cannonProperties->m_minimumRange;
}
inline int32_t GetCannonMaximumRange()
{
    return g_cannonProperties->m_maximumRange;
}
inline int32_t GetCannonPrice()
{
    return g_cannonProperties->m_price;
}
inline float GetCannonTimeForBuild()
{
    return g_cannonProperties->m_timeForBuild;
}
inline float GetCannonTimeForBuildShell()
{
    return g_cannonProperties->m_timeForBuildShell;
}
inline int32_t GetCannonShellPrice()
{
    return g_cannonProperties->m_shellPrice;
}
inline float GetCannonShellSpeed()
{
    return g_cannonProperties->m_shellSpeed;
}
inline int32_t GetCannonMaximumShells()
{
    return g_cannonProperties->m_maximumShells;
}
inline int32_t GetCannonMaximumShellsInTurn()
{
    return g_cannonProperties->m_maximumShellsInTurn;
}
inline float GetCannonTurretAngleDelta()
{
    return g_cannonProperties->m_turretAngleDelta;
}
inline float GetCannonTurretReturnBeginFrame()
{
    return g_cannonProperties->m_turretReturnBeginFrame;
}
inline float GetCannonBarrelAimBeginFrame()
{
    return g_cannonProperties->m_barrelAimBeginFrame;
}
inline float GetCannonBarrelAimEndFrame()
{
    return g_cannonProperties->m_barrelAimEndFrame;
}
inline float GetCannonBarrelReturnBeginFrame()
{
    return g_cannonProperties->m_barrelReturnBeginFrame;
}
inline float GetCannonBarrelReturnEndFrame()
{
    return g_cannonProperties->m_barrelReturnEndFrame;
}
inline float GetCannonFireBeginFrame()
{
    return g_cannonProperties->m_fireBeginFrame;
}
inline float GetCannonPiratesSpecialCaseOrientationDisplacement()
{
    return g_cannonProperties->m_piratesSpecialCaseOrientationDisplacement;
}
inline int32_t GetCannonSoldiersKilledPerShell()
{
    return g_cannonProperties->m_soldiersKilledPerShell;
}
