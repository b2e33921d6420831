// The labels the game looks up, by area, with the placeholder labels their callers replace, and
// the check of a language's string tables against them.
#pragma once

#include "Packer/JsonSource.h"
#include "Packer/StringTableSource.h"

#include <string>
#include <vector>

struct InventoryLabel
{
    std::string label;
    std::string area;                      // the table the text belongs in: "match", "menus", "story"
    std::vector<std::string> placeholders; // labels whose text is a token the callers replace
    int line = 0;
};

// Lines "[area]" open an area; every other line is a label followed by its placeholder labels,
// separated by blanks. "#" starts a comment.
bool ReadLabelInventory(const std::string& file, std::vector<InventoryLabel>& labels, SourceError& error);
bool ParseLabelInventory(const std::string& file, const std::string& text,
                         std::vector<InventoryLabel>& labels, SourceError& error);

struct AreaTable
{
    std::string area;
    std::string file;
    std::vector<StringTableEntry> entries;
};

// One language's tables against the inventory: every label has a text that is not empty, in its
// area's table; no table holds a label that nothing looks up; every "{token}" of a text is the text
// of one of the placeholders its callers replace. Returns the faults, one line each.
std::vector<std::string> CheckLabelTexts(const std::vector<InventoryLabel>& labels,
                                         const std::vector<AreaTable>& tables);
