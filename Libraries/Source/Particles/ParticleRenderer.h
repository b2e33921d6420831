#pragma once
// Draws the particle emitters of the running effects. So far it only holds what it draws with: the
// device and the geometry group its particle quads live in.

class GeometryGroup;
class RenderDevice;

class ParticleRenderer
{
public:
    ParticleRenderer(RenderDevice& device, GeometryGroup& geometryGroup)
        : m_device(device), m_geometryGroup(geometryGroup)
    {
    }
    ParticleRenderer(const ParticleRenderer&) = delete;
    ParticleRenderer& operator=(const ParticleRenderer&) = delete;

    RenderDevice& GetDevice() const { return m_device; }
    GeometryGroup& GetGeometryGroup() const { return m_geometryGroup; }

private:
    RenderDevice& m_device;
    GeometryGroup& m_geometryGroup;
};

// The caller owns the result.
inline ParticleRenderer* CreateParticleRenderer(RenderDevice& device, GeometryGroup& geometryGroup)
{
    return new ParticleRenderer(device, geometryGroup);
}
