/*
 * Describes the player commands in one compile-time table, covering how they are created, which
 * fields need checking, whether they go to peers and how they are worded, and finds a row by type
 * id. Rows store getters as plain functions made by Read, so code that holds only a GameEvent can
 * still get at a field. An index from type id to row is computed from the table, and
 * FindPlayerCommand looks ids up in it. A static assertion holds the table to the order and id
 * range that the index needs.
 */
#include "events/PlayerCommands.h"

#include "events/ActionCommands.h"
#include "events/AmountCommands.h"
#include "events/BuildCommands.h"
#include "events/EventTypes.h"
#include "events/SelectionCommands.h"
#include "events/TurnEvents.h"

#include <array>

namespace
{
// Left undefined on purpose of the match below: only a const getter without arguments that returns
// int32_t has a Type, so a row naming any other kind of getter does not compile.
template <class Getter> struct GetterClass;
// C is the class that declares the getter. For an inherited getter that is the base class, which
// suits the cast in Read just as well.
template <class C> struct GetterClass<int32_t (C::*)() const>
{
    using Type = C;
};

// Turns a member getter into a free function with one signature for all commands, which is what
// lets rows of different command classes share a table.
template <auto Getter> int32_t Read(const GameEvent& command)
{
    using Command = typename GetterClass<decltype(Getter)>::Type;
    // The cast is unchecked: the command must really be of the getter's class. A caller has to
    // take the row by the command's own type id before using its readers.
    return (static_cast<const Command&>(command).*Getter)();
}

// Only names the kind of check and how to read the value; whoever walks the rules does the
// checking. Being constexpr, it can be used inside the constant table.
template <auto Getter> constexpr CommandFieldRule PlayerField()
{
    return {CommandFieldCheck::Player, Read<Getter>};
}
// One rule covers one field, so a command with two tiles, such as the one for firing a shell,
// lists this twice. The move command lists no tile because it carries only the player, whose
// prepared move supplies the rest.
template <auto Getter> constexpr CommandFieldRule TileField()
{
    return {CommandFieldCheck::Tile, Read<Getter>};
}
// Shared by soldiers to build and soldiers to move, so the limit behind this check has to suit
// both.
template <auto Getter> constexpr CommandFieldRule SoldierCountField()
{
    return {CommandFieldCheck::SoldierCount, Read<Getter>};
}
template <auto Getter> constexpr CommandFieldRule ShellCountField()
{
    return {CommandFieldCheck::ShellCount, Read<Getter>};
}
// For the focus command, whose third field is neither an index nor a count.
template <auto Getter> constexpr CommandFieldRule FocusTypeField()
{
    return {CommandFieldCheck::FocusType, Read<Getter>};
}

// The caller owns the new command, which is default-constructed and still needs its fields filled
// in. The end-turn event's row names no factory, so finding a row does not mean its command can be
// created.
template <class Command> GameEvent* Make()
{
    return new Command;
}

using Barrack = BuildBarrackCommand;
using Cannon = BuildCannonCommand;
using Harvester = BuildHarvesterCommand;
using Shells = BuildShellsCommand;
using Soldiers = BuildSoldiersCommand;
using Taxi = BuildTaxiCommand;
using SelectCannon = SelectCannonCommand;
using SelectUnits = SelectUnitsCommand;
using DeselectCannon = DeselectCannonCommand;
using DeselectUnits = DeselectUnitsCommand;
using Fire = FireShellCommand;
using Harvest = ManualHarvestCommand;
using Focus = FocusTileCommand;
using Move = MoveUnitsCommand;
using CannonTarget = SelectCannonTargetCommand;
using MoveTarget = SelectMoveTargetCommand;
using UnitsToMove = SetUnitsToMoveCommand;
using RangeInfo = ShowRangeInfoCommand;
using TargetTile = SelectTargetTileCommand;
using SoldiersToBuild = SetSoldiersToBuildCommand;
using ShellsToBuild = SetShellsToBuildCommand;

// By type id.
// clang-format off
constexpr PlayerCommandInfo kCommands[] = {
    {.typeId = kBuildBarrackCommand, .make = Make<Barrack>, .registerProperties = Barrack::RegisterProperties,
     .sentToPeers = true, .playerAction = true,
     .checks = {PlayerField<&Barrack::GetPlayerId>(), TileField<&Barrack::GetTileId>()},
     .title = "Build factory", .verb = "build", .object = "barrack", .firstTile = Read<&Barrack::GetTileId>},
    {.typeId = kBuildCannonCommand, .make = Make<Cannon>, .registerProperties = Cannon::RegisterProperties,
     .sentToPeers = true, .playerAction = true,
     .checks = {PlayerField<&Cannon::GetPlayerId>(), TileField<&Cannon::GetTileId>()},
     .title = "Build cannon", .verb = "build", .object = "cannon", .firstTile = Read<&Cannon::GetTileId>},
    {.typeId = kBuildHarvesterCommand, .make = Make<Harvester>,
     .registerProperties = Harvester::RegisterProperties, .sentToPeers = true, .playerAction = true,
     .checks = {PlayerField<&Harvester::GetPlayerId>(), TileField<&Harvester::GetTileId>()},
     .title = "Build refinery", .verb = "build", .object = "harvester",
     .firstTile = Read<&Harvester::GetTileId>},
    {.typeId = kBuildShellsCommand, .make = Make<Shells>, .registerProperties = Shells::RegisterProperties,
     .sentToPeers = true, .playerAction = true,
     .checks = {TileField<&Shells::GetTileId>(), ShellCountField<&Shells::GetNumber>()},
     .title = "Build shell", .verb = "build", .object = "shell", .firstTile = Read<&Shells::GetTileId>},
    {.typeId = kBuildSoldiersCommand, .make = Make<Soldiers>, .registerProperties = Soldiers::RegisterProperties,
     .sentToPeers = true, .playerAction = true,
     .checks = {PlayerField<&Soldiers::GetPlayerId>(), TileField<&Soldiers::GetTileId>(),
                SoldierCountField<&Soldiers::GetNumber>()},
     .title = "Build unit", .verb = "build", .object = "unit", .firstTile = Read<&Soldiers::GetTileId>},
    {.typeId = kBuildTaxiCommand, .make = Make<Taxi>, .registerProperties = Taxi::RegisterProperties,
     .sentToPeers = true, .playerAction = true, .checks = {PlayerField<&Taxi::GetPlayerId>()},
     .title = "Build zeppelin", .verb = "build", .object = "zeppelin"},
    {.typeId = kEndTurnRequestEvent, .make = Make<EndTurnRequestEvent>, .readsBlob = false, .sentToPeers = true},
    {.typeId = kSelectCannonCommand, .make = Make<SelectCannon>,
     .registerProperties = SelectCannon::RegisterProperties, .sentToPeers = true,
     .checks = {PlayerField<&SelectCannon::GetPlayerId>(), TileField<&SelectCannon::GetSourceTileId>()}},
    {.typeId = kSelectUnitsCommand, .make = Make<SelectUnits>, .registerProperties = SelectUnits::RegisterProperties,
     .sentToPeers = true, .checks = {PlayerField<&SelectUnits::GetPlayerId>(), TileField<&SelectUnits::GetSourceTileId>()}},
    {.typeId = kDeselectCannonCommand, .make = Make<DeselectCannon>,
     .registerProperties = DeselectCannon::RegisterProperties, .sentToPeers = true,
     .checks = {PlayerField<&DeselectCannon::GetPlayerId>()}},
    {.typeId = kDeselectUnitsCommand, .make = Make<DeselectUnits>,
     .registerProperties = DeselectUnits::RegisterProperties, .sentToPeers = true,
     .checks = {PlayerField<&DeselectUnits::GetPlayerId>()}},
    {.typeId = kFireShellCommand, .make = Make<Fire>, .registerProperties = Fire::RegisterProperties,
     .sentToPeers = true, .playerAction = true,
     .checks = {PlayerField<&Fire::GetPlayerId>(), TileField<&Fire::GetSourceTileId>(), TileField<&Fire::GetTargetTileId>()},
     .title = "Fire shell", .verb = "move", .object = "shell", .firstTile = Read<&Fire::GetSourceTileId>,
     .secondTile = Read<&Fire::GetTargetTileId>},
    // The debug menu's player steps are rebuilt from a type id but never taken from a peer.
    {.typeId = kNextPlayerEvent, .make = Make<NextPlayerEvent>, .readsBlob = false},
    {.typeId = kPreviousPlayerEvent, .make = Make<PreviousPlayerEvent>, .readsBlob = false},
    {.typeId = kResetSelectionCommand, .make = Make<ResetSelectionCommand>, .sentToPeers = true},
    {.typeId = kManualHarvestCommand, .make = Make<Harvest>, .registerProperties = Harvest::RegisterProperties,
     .sentToPeers = true, .playerAction = true, .checks = {TileField<&Harvest::GetTileId>()},
     .title = "Manual harvest", .verb = "manual", .object = "harvester", .firstTile = Read<&Harvest::GetTileId>},
    {.typeId = kFocusTileCommand, .make = Make<Focus>, .registerProperties = Focus::RegisterProperties,
     .sentToPeers = true,
     .checks = {PlayerField<&Focus::GetPlayerId>(), TileField<&Focus::GetTileId>(), FocusTypeField<&Focus::GetTileFocusType>()}},
    {.typeId = kMoveUnitsCommand, .make = Make<Move>, .registerProperties = Move::RegisterProperties,
     .sentToPeers = true, .playerAction = true, .checks = {PlayerField<&Move::GetPlayerId>()}, .title = "Move units",
     .verb = "move", .object = "unit", .preparedMoveOf = Read<&Move::GetPlayerId>},
    {.typeId = kSelectCannonTargetCommand, .make = Make<CannonTarget>,
     .registerProperties = CannonTarget::RegisterProperties, .sentToPeers = true,
     .checks = {PlayerField<&CannonTarget::GetPlayerId>(), TileField<&CannonTarget::GetTargetTileId>()}},
    {.typeId = kSelectMoveTargetCommand, .make = Make<MoveTarget>,
     .registerProperties = MoveTarget::RegisterProperties, .sentToPeers = true,
     .checks = {PlayerField<&MoveTarget::GetPlayerId>(), TileField<&MoveTarget::GetTargetTileId>()}},
    {.typeId = kSetUnitsToMoveCommand, .make = Make<UnitsToMove>,
     .registerProperties = UnitsToMove::RegisterProperties, .sentToPeers = true,
     .checks = {PlayerField<&UnitsToMove::GetPlayerId>(), SoldierCountField<&UnitsToMove::GetNumSoldiersToMove>()}},
    {.typeId = kShowRangeInfoCommand, .make = Make<RangeInfo>, .registerProperties = RangeInfo::RegisterProperties,
     .sentToPeers = true, .checks = {PlayerField<&RangeInfo::GetPlayerId>(), TileField<&RangeInfo::GetTileId>()}},
    {.typeId = kEndTurnEvent, .playerAction = true, .title = "End turn"},
    {.typeId = kSelectTargetTileCommand, .make = Make<TargetTile>,
     .registerProperties = TargetTile::RegisterProperties, .sentToPeers = true,
     .checks = {PlayerField<&TargetTile::GetPlayerId>(), TileField<&TargetTile::GetTargetTileId>()}},
    {.typeId = kSetSoldiersToBuildCommand, .make = Make<SoldiersToBuild>,
     .registerProperties = SoldiersToBuild::RegisterProperties, .sentToPeers = true,
     .checks = {PlayerField<&SoldiersToBuild::GetPlayerId>(),
                SoldierCountField<&SoldiersToBuild::GetNumSoldiersToBuild>()}},
    {.typeId = kSetShellsToBuildCommand, .make = Make<ShellsToBuild>,
     .registerProperties = ShellsToBuild::RegisterProperties, .sentToPeers = true,
     .checks = {PlayerField<&ShellsToBuild::GetPlayerId>(), ShellCountField<&ShellsToBuild::GetNumShellsToBuild>()}},
};
// clang-format on

constexpr uint32_t kIdLimit = 64;

// Row of each type id below kIdLimit; -1 for ids that name no player command.
constexpr auto kRowOfId = []
{
    std::array<int8_t, kIdLimit> rows{};
    // Must come before the loop: with the zeros left in place, every id without a row would point
    // to row 0, the barrack command.
    rows.fill(-1);
    for (size_t i = 0; i < std::size(kCommands); ++i)
    {
        // Evaluated at compile time, so an id of 64 or more is a build error here and not a stray
        // write. A row number fits int8_t because unique ids below 64 allow at most 64 rows.
        rows[kCommands[i].typeId] = static_cast<int8_t>(i);
    }
    return rows;
}();

// Demands strictly rising ids, which rules out duplicates as well: 3, 5, 5 fails at the second
// pair. In kRowOfId a duplicate would silently replace the earlier row.
constexpr bool RowsAreInIdOrder()
{
    for (size_t i = 1; i < std::size(kCommands); ++i)
    {
        if (kCommands[i - 1].typeId >= kCommands[i].typeId)
            return false;
    }
    // With the ids rising, the last one is the largest, so testing it against the limit covers
    // them all.
    return kCommands[std::size(kCommands) - 1].typeId < kIdLimit;
}
// A new command's row goes in at its place by id, not at the end. An id of 64 or more also needs a
// higher kIdLimit.
static_assert(RowsAreInIdOrder(), "one row per type id, in id order, each below kIdLimit");
} // namespace

// The span views the static table, so it stays valid for the whole run and lists the rows by
// rising id.
std::span<const PlayerCommandInfo> GetPlayerCommands()
{
    return kCommands;
}

// Returns a pointer into the static table, which the caller must not delete, or null for an id
// that names no player command.
const PlayerCommandInfo* FindPlayerCommand(uint32_t typeId)
{
    // The range test has to come first, as it guards the array access after it: 64 is turned away
    // by the first half, an unused id below 64 by its -1.
    if (typeId >= kIdLimit || kRowOfId[typeId] < 0)
    {
        return nullptr;
    }
    return &kCommands[kRowOfId[typeId]];
}
