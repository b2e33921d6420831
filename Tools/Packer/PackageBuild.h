// A package from its manifest: {"sections": [{"kind": "string_tables", "tables": [{"table", "source",
// "group"?}]}, {"kind": "records", "files": [...]}, {"kind": "textures", ...}, {"kind": "geometry",
// "files": [...]} or {"kind": "animations", "files": [...]}]}, one section each, in order, also when
// empty. Paths are relative to the manifest.
#pragma once

#include "Packer/JsonSource.h"

#include <cstdint>
#include <string>
#include <vector>

// Reads and checks every source; the image is complete only when true is returned.
bool BuildPackageFromManifest(const std::string& manifest, std::vector<uint8_t>& image, SourceError& error);
