#pragma once
// The faction table's columns: frame name, label key, asset name prefix and texture folder.

#include "Core/String.h"

#include <cstdint>

String GetFactionFrameName(int32_t faction);
String GetFactionLabel(int32_t faction);
String GetFactionName(int32_t faction);
String GetFactionTextureFolder(int32_t faction);
