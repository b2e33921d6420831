#pragma once
// What a scene hands the frame renderer: camera, world matrices, lights and batches, then the frame.

#include "Core/ResourceEntry.h"

class AmbientLightData;
class BoundingBox;
class CameraData;
class DirectionalLightData;
class Material;
class Matrix4x4;
class PointLightData;
class TriangleList;

class BatchRenderer
{
public:
    virtual ~BatchRenderer() = default;
    virtual void SetCamera(CameraData* camera) = 0;
    virtual void SetWorldMatrix(const Matrix4x4& world) = 0;
    // The renderer keeps the data objects, not copies, until the frame is drawn.
    virtual void AddAmbientLight(AmbientLightData* light) = 0;
    virtual void AddDirectionalLight(DirectionalLightData* light) = 0;
    virtual void AddPointLight(PointLightData* light) = 0;
    // The material of the batches that follow.
    virtual void SetMaterial(Material* material) = 0;
    virtual void AddBatch(TriangleList* triangles) = 0;
    // Draws the batches; the texture the frame was drawn to.
    virtual ResourceHandle RenderFrame(const BoundingBox& bounds) = 0;
    virtual void ClearBatches() = 0;
};
