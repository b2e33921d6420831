// The render resource managers and their package section loaders over the null back end, for
// programs that load the root package without a window (the match runner, tests): the package's
// textures, meshes, materials, clips and scenes load as records and nothing is drawn.
#pragma once

class RenderDevice;

class NullRenderServices
{
public:
    NullRenderServices();
    // After every scope that holds the package's resources is gone.
    ~NullRenderServices();

    NullRenderServices(const NullRenderServices&) = delete;
    NullRenderServices& operator=(const NullRenderServices&) = delete;

    // The device to hand to LoadPackage.
    RenderDevice* GetDevice() const { return m_device; }

private:
    RenderDevice* m_device = nullptr;
};
