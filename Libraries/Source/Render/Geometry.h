// The geometry table and its group; the geometry itself arrives with the vertex and index data.
#pragma once

#include "Core/ResourceManager.h"

class GeometryGroup : public ResourceGroup
{
};

class GeometryManager : public ResourceManager
{
protected:
    ResourceGroup* NewGroup() override { return new GeometryGroup(); }
};

// The geometry table, then the texture table; made before the render device, destroyed after it
// (textures first).
void CreateGeometryAndTextureManagers();
void DestroyGeometryAndTextureManagers();
GeometryManager* GetGeometryManager();
