// Texture sections: each record one image file, stored as it stands, named in the manifest
// {"kind": "textures", "textures": [{"texture": name, "source": image file, "group": name?}]}.
#pragma once

#include "Core/ByteReader.h"
#include "Packer/JsonSource.h"
#include "Packer/PackageImage.h"

#include <ostream>
#include <string>

// Every image must be one the game decodes; folder is where the manifest lies.
bool BuildTextures(const std::string& manifest, const std::string& folder, const SourceNode& list,
                   PackageSection& section, SourceError& error);

// One line per record: the image's kind and size. False (with the problem) for an image the game
// would refuse.
bool DumpTexture(ByteReader& record, std::ostream& out, std::string& problem);
