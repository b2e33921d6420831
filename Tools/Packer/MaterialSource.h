// Material records from JSON sources, any number per file:
//   {"materials": [{"name": "walker", "group": "Units",          // group optional; "" is group 0
//                   "flags": 0,                                   // render-state word, 0 to 0xFFF
//                   "uv": {"scale": [1, 1], "offset": [0, 0]},   // diffuse and specular maps
//                   "opacity_uv": {"scale": [1, 1], "offset": [0, 0]},
//                   "maps": {"diffuse": "Graphics/Textures/...", "specular": ..., "shininess": ...,
//                            "opacity": ..., "self_illumination": ...},
//                   "shininess": 0}]}
// Everything but "name" is optional and starts as a new material does. Map values are texture names
// (the records hold their hashes; the textures are found in group 0 when the package is in).
#pragma once

#include "Core/ByteReader.h"
#include "Packer/JsonSource.h"
#include "Packer/PackageImage.h"

#include <ostream>
#include <string>

class NameBook;

// Appends the file's materials to the section; a name given twice in one group of the section is an
// error.
bool BuildMaterials(const std::string& file, const SourceNode& root, PackageSection& section, SourceError& error);

// The record's fields as the game reads them. False (with the problem) for a record the game would
// refuse.
bool DumpMaterial(ByteReader& record, const NameBook& names, std::ostream& out, std::string& problem);
