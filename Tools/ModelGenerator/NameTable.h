// The table of every name the game looks up in the content (content/models/names.jsonc), its
// entries expanded over the sets their {words} name.
#pragma once

#include "Packer/JsonSource.h"

#include <string>
#include <vector>

struct NameEntry
{
    std::string kind;     // "scene", "node", "locator", "material", "texture", "clip" or "effect"
    std::string name;
    std::string scene;    // node, locator and clip entries: the model scene searched
    std::string group;    // material entries; effect entries (empty: the group named like the effect)
    std::string node;     // node entries: "transform", "mesh", "any", a light or camera kind; clip
                          // entries: the node of the scene the clip moves (it and what is below
                          // it), empty for the whole scene
    std::string model;    // locator entries: the model scene cloned below the locator
    std::vector<std::string> maps; // material entries: maps the material must have
    bool later = false;   // made by a later generator step
    int line = 0;         // where the entry stands in the table
};

bool ReadNameTable(const std::string& file, const SourceNode& root, std::vector<NameEntry>& entries,
                   SourceError& error);
