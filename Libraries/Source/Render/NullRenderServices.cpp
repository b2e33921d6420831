/*
 * Brings the render managers up around a device that draws nothing, and takes them down again.
 */
#include "Render/NullRenderServices.h"

#include "Render/AnimationManager.h"
#include "Render/GlBackend.h"
#include "Render/Geometry.h"
#include "Render/Material.h"
#include "Render/RenderDevice.h"
#include "Render/Scene.h"

// The game's own start-up order: geometry and textures, the device, then materials, clips, scenes.
NullRenderServices::NullRenderServices()
{
    CreateGeometryAndTextureManagers();
    m_device = CreateRenderDevice(RenderDeviceSettings(), CreateNullGlBackend());
    m_device->CreateResourceManagers();
    CreateMaterialManager();
    CreateAnimationManager();
    CreateSceneManager();
}

NullRenderServices::~NullRenderServices()
{
    // The device lets go of its own managers while it still exists; the managers created after it
    // then go in reverse order, geometry and textures last.
    m_device->ReleaseResourceManagers();
    delete m_device;
    DestroySceneManager();
    DestroyAnimationManager();
    DestroyMaterialManager();
    DestroyGeometryAndTextureManagers();
}
