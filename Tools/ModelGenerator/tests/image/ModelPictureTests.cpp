// Pictures of the generated models through the game's scene renderer, lit by the "lighting" scene:
// the contact sheet of every model by day and by night, the board preview of a computer match of
// vellmoor-sim at turns 1, 15 and 30 from the default camera, and every tile top of the largest
// board in view. Whole sheets and previews go to <build>/pictures/ for people to look at; small
// strips of them are compared with goldens.

#include "GoldenImage.h"

#include "Core/Colour.h"
#include "Core/FileSystem.h"
#include "Core/HashedName.h"
#include "Core/Matrix4x4.h"
#include "Core/Quaternion.h"
#include "Core/PackageLoader.h"
#include "Core/Random.h"
#include "Core/ResourceEntry.h"
#include "Core/ResourceScope.h"
#include "Core/Serialisable.h"
#include "Core/StringTable.h"
#include "Core/Vector4.h"
#include "Core/tests/PumpFileSystem.h"
#include "ModelGenerator/Colour.h"
#include "ModelGenerator/Generator.h"
#include "ModelGenerator/NameTable.h"
#include "ModelGenerator/Parameters.h"
#include "Packer/JsonSource.h"
#include "Particles/ParticleModule.h"
#include "Particles/ParticleRenderer.h"
#include "Particles/ParticleScene.h"
#include "Particles/ParticleSystem.h"
#include "Particles/ParticleSystemConfiguration.h"
#include "Render/AnimationManager.h"
#include "Render/Camera.h"
#include "Render/Geometry.h"
#include "Render/Light.h"
#include "Render/Material.h"
#include "Render/MeshInstanceNode.h"
#include "Render/PostFX.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "Render/Scene.h"
#include "Render/SceneNode.h"
#include "Render/SceneRenderer.h"
#include "Render/Texture.h"
#include "world/ClipPlayer.h"
#include "world/Vegetation.h"
#include "world/WorldMaterials.h"
#include "world/WorldRecords.h"
#include "world/tests/RootPackageTypes.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const std::string kPackage = std::string(VELLMOOR_BINARY_DIR) + "/data/Models.OstrinResourcePC_Linux";
const std::string kNames = std::string(VELLMOOR_SOURCE_DIR) + "/content/models/names.jsonc";
const std::string kParameters = std::string(VELLMOOR_SOURCE_DIR) + "/content/models/models.jsonc";
const std::string kPictures = std::string(VELLMOOR_BINARY_DIR) + "/pictures";
const std::string kSim = std::string(VELLMOOR_BINARY_DIR) + "/bin/vellmoor-sim";

constexpr int kCellWidth = 160;
constexpr int kCellHeight = 120;
constexpr int kBoardWidth = 1280;
constexpr int kBoardHeight = 720;
constexpr float kPi = 3.14159265f;
// Noon and midnight on the day's clock; dusk and dawn halfway through the lights' switching.
constexpr float kNoon = 0.35f;
constexpr float kMidnight = 0.86f;
constexpr float kDusk = 0.77f;
constexpr float kDawn = 0.96f;
// The sea's fog, as the general record lays it: from 2 units above the water down to 1 below.
constexpr float kFogTop = 2.0f;
constexpr float kFogBottom = -1.0f;
// Faction prefixes by faction index; the preview gives player n the faction n.
const char* const kFactions[4] = {"kangaroo", "empire", "pirates", "cartel"};

struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    Picture(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * h * 4, 0) {}
    Picture(int w, int h, std::vector<uint8_t> bytes) : width(w), height(h), rgba(std::move(bytes)) {}

    void Blit(const Picture& from, int x, int y)
    {
        for (int row = 0; row < from.height && y + row < height; ++row)
        {
            for (int column = 0; column < from.width && x + column < width; ++column)
            {
                for (int c = 0; c < 4; ++c)
                {
                    rgba[(static_cast<std::size_t>(y + row) * width + x + column) * 4 + c] =
                        from.rgba[(static_cast<std::size_t>(row) * from.width + column) * 4 + c];
                }
            }
        }
    }
    const uint8_t* At(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
    void Write(const std::string& name) const
    {
        std::filesystem::create_directories(kPictures);
        const std::string path = kPictures + "/" + name + ".png";
        EXPECT_NE(stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4), 0) << path;
    }
};

// A picture at half its size, each pixel the mean of four.
Picture HalfSize(const Picture& from)
{
    Picture half(from.width / 2, from.height / 2);
    for (int y = 0; y < half.height; ++y)
    {
        for (int x = 0; x < half.width; ++x)
        {
            for (int c = 0; c < 4; ++c)
            {
                const int sum = from.At(2 * x, 2 * y)[c] + from.At(2 * x + 1, 2 * y)[c] + from.At(2 * x, 2 * y + 1)[c] +
                                from.At(2 * x + 1, 2 * y + 1)[c];
                half.rgba[(static_cast<std::size_t>(y) * half.width + x) * 4 + c] = static_cast<uint8_t>((sum + 2) / 4);
            }
        }
    }
    return half;
}

// A part of a picture.
Picture Crop(const Picture& from, int x, int y, int width, int height)
{
    x = std::clamp(x, 0, from.width - width);
    y = std::clamp(y, 0, from.height - height);
    Picture part(width, height);
    for (int row = 0; row < height; ++row)
    {
        std::copy_n(from.At(x, y + row), static_cast<std::size_t>(width) * 4,
                    &part.rgba[static_cast<std::size_t>(row) * width * 4]);
    }
    return part;
}

// One tile of a board as vellmoor-sim --watch draws it: owner ('A'.. or '-'), layers, building
// ('c' cannon, 'b' barracks, 'h' harvester, ' ' none) and soldiers; layers 0 where no tile stands.
struct BoardTile
{
    int owner = -1;
    int layers = 0;
    char building = ' ';
    int soldiers = 0;
    // Drawn as the broken tile a collapse clip plays on.
    bool broken = false;
};
struct BoardState
{
    std::vector<std::vector<BoardTile>> rows;
};

// A mesh of a tile placed on the board, with the tile's top centre and owner.
struct PlacedMesh
{
    SceneNode* mesh = nullptr;
    Vector3 centre;
    int owner = -1;
    int layers = 0;
};

// The tiles alone: a building or a squad stands on the top's centre.
BoardState TilesOnly(BoardState board)
{
    for (auto& row : board.rows)
    {
        for (BoardTile& tile : row)
        {
            tile.building = ' ';
            tile.soldiers = 0;
        }
    }
    return board;
}

// The boards of a --watch run, one per ended turn: rows of five-character cells, odd rows shifted
// two characters, then the players' line and an empty line.
std::vector<BoardState> ReadWatchedBoards(const std::string& text)
{
    std::vector<BoardState> boards;
    BoardState board;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
    {
        if (line.empty())
        {
            if (!board.rows.empty())
            {
                boards.push_back(board);
            }
            board.rows.clear();
            continue;
        }
        // Other lines (the players' line, warnings) are not the board's.
        const std::size_t start = board.rows.size() % 2 == 1 ? 2 : 0;
        std::vector<BoardTile> row;
        bool cells = line.size() > start;
        for (std::size_t at = start; cells && at < line.size(); at += 5)
        {
            const std::string cell = line.substr(at, 5);
            BoardTile tile;
            if (cell.rfind("  .", 0) == 0)
            {
                row.push_back(tile);
                continue;
            }
            cells = cell.size() >= 4 && (cell[0] == '-' || (cell[0] >= 'A' && cell[0] <= 'D')) && cell[1] >= '1' &&
                    cell[1] <= '9';
            if (cells)
            {
                tile.owner = cell[0] == '-' ? -1 : cell[0] - 'A';
                tile.layers = cell[1] - '0';
                tile.building = cell[2];
                tile.soldiers = std::atoi(cell.substr(3).c_str());
                row.push_back(tile);
            }
        }
        if (cells)
        {
            board.rows.push_back(row);
        }
    }
    return boards;
}

// A seeded match watches the same on every run, so the suite's tests that draw one match share one
// run of the tool: a sanitised 30-turn match is a large part of the suite's time.
std::string RunSim(const std::string& arguments)
{
    static std::map<std::string, std::string> runs;
    const auto known = runs.find(arguments);
    if (known != runs.end())
    {
        return known->second;
    }
    const std::string command = kSim + " " + arguments + " --watch 2>&1 >/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string text;
    if (pipe == nullptr)
    {
        return text;
    }
    char buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
    {
        text.append(buffer, read);
    }
    if (pclose(pipe) == 0)
    {
        runs.emplace(arguments, text);
    }
    return text;
}

class ModelPictures : public ::testing::Test
{
protected:
    void Open(int width, int height)
    {
        FileSystem::Create();
        StringTableManager::Create();
        SerialisableManager::Create();
        CreateGeometryAndTextureManagers();
        CreateMaterialManager();
        CreateAnimationManager();
        CreateSceneManager();
        // The models package also holds the clips, the effects and the day's look.
        RegisterRootPackageTypes();
        m_device = CreateImageTestDevice(width, height);
        m_renderer.reset(CreateSceneRenderer(*m_device));
        m_scope = ResourceScope::Create(HashText("Game"));
        ASSERT_TRUE(std::filesystem::exists(kPackage)) << kPackage << " (built by the content target)";
        LoadPackage(m_scope, kPackage.c_str(), MakeDelegate(this, &ModelPictures::OnLoaded), m_device);
        ASSERT_TRUE(PumpFileSystemUntil([&] { return m_loaded; }));
        m_width = width;
        m_height = height;
    }

    void TearDown() override
    {
        if (m_device == nullptr)
        {
            return;
        }
        m_day.reset();
        m_renderer->ClearShadowCamera();
        m_stage.reset();
        if (m_particleRenderer != nullptr)
        {
            m_particles.reset();
            delete m_particleRenderer;
            m_device->SetShaders(ShaderSet());
            ShutdownParticles();
            m_device->GetRenderTargetPool()->Release(m_depth);
            SetParticleQuality(0);
        }
        if (m_sceneTarget.IsLoaded())
        {
            m_device->GetRenderTargetPool()->Release(m_sceneTarget);
        }
        m_postFX.reset();
        m_flatForTile.clear();
        m_flat.reset();
        m_textures.clear();
        m_renderer.reset();
        delete m_scope;
        m_device->ReleaseResourceManagers();
        delete m_device;
        DestroySceneManager();
        DestroyAnimationManager();
        DestroyMaterialManager();
        DestroyGeometryAndTextureManagers();
        SerialisableManager::Destroy();
        StringTableManager::Destroy();
        FileSystem::Destroy();
        SDL_Quit();
    }

    void OnLoaded() { m_loaded = true; }

    Scene* Model(const std::string& name) const
    {
        return FindScene(m_scope, HashText("VisualSceneNode"), HashedName(name.c_str()));
    }

    // A fresh stage with the lights of the "lighting" scene set, as the level scene sets them, from the
    // day's look at noon or at midnight, the day's clip turning the sun and the shadow camera, whose
    // view the renderer takes for its shadows, as in a match; the sky behind is the look's fog colour.
    void NewStage(bool night, bool sea) { NewStageAt(night ? kMidnight : kNoon, sea); }
    // With the sea, its fog too, as the level scene lays it on the board.
    void NewStageAt(float time, bool sea)
    {
        m_day.reset();
        m_renderer->ClearShadowCamera();
        m_stage = std::make_unique<Scene>(HashedName("stage"), GetSceneObjectFactory());
        Scene* lighting = Model("lighting");
        ASSERT_NE(lighting, nullptr);
        for (SceneNode* child : lighting->GetRootNode()->GetChildren())
        {
            if (sea || child->GetName() != HashedName("sea_TRANSFORM"))
            {
                child->Clone(m_stage->GetRootNode(), false);
            }
        }
        const PostProcessSettings* look = FindPostProcessSettings(m_scope, 0);
        ASSERT_NE(look, nullptr);
        m_time = time;
        // The clip is 2,400 frames at 24 a second, a day of the clock.
        m_day = std::make_unique<ClipPlayer>(m_scope, m_stage->GetRootNode(), HashedName("lighting"), 1.0f, 1.0f, true, false);
        ASSERT_TRUE(m_day->HasInstance());
        m_day->Start();
        m_day->SetTime(time * 100.0f);
        m_day->Update(0.0f);
        SceneNode* shadow = FindOrthographicCameraByName(m_stage->GetRootNode(), HashedName("ShadowCamera"));
        ASSERT_NE(shadow, nullptr);
        m_renderer->SetShadowCamera(static_cast<CameraNode*>(shadow)->GetCameraData());
        for (LightNode* light : m_stage->GetLights())
        {
            const HashedName name = light->GetName();
            const LightCurve* curve = name == HashedName("sun")                          ? look->GetSunLight()
                                      : name == HashedName("directionalLight2")          ? look->GetFillLight()
                                      : name == HashedName("neutral_tile_ambientLight1") ? look->GetAmbientLight()
                                                                                         : nullptr;
            ASSERT_NE(curve, nullptr) << "a light the look does not drive";
            Vector3 colour;
            float intensity = 0.0f;
            ASSERT_TRUE(curve->Evaluate(time, colour, intensity));
            light->SetColour(colour);
            light->SetIntensity(intensity);
        }
        SetTileGlow(*look, time);
        Vector3 fog;
        ASSERT_TRUE(look->GetFogColour(time, fog));
        m_sky = Colour(fog.x, fog.y, fog.z, 1.0f);
        FogSettings haze;
        if (sea)
        {
            haze.colour = fog;
            haze.texture = FindTexture(m_scope, HashedName("Graphics/Textures/World/fog.tga").Value(), 0);
            haze.rangeStart = kFogTop;
            haze.rangeEnd = kFogBottom;
        }
        m_renderer->SetFog(haze);
    }

    // The tile tops' glow at this hour on every tile model's material, as the level scene sets it on
    // its tile-layer materials.
    void SetTileGlow(const PostProcessSettings& look, float time)
    {
        static_assert(kTopGlowSteps == kTileGlowSteps, "the generator makes the steps the world picks from");
        float glow = 0.0f;
        ASSERT_TRUE(look.GetTileGlow(time, glow));
        const int32_t step = GetTileGlowStep(glow);
        for (const std::string prefix : {"neutral", "kangaroo", "empire", "pirates", "cartel"})
        {
            for (const std::string model : {"_tile", "_tile_cracked", "_tile_broken"})
            {
                Material* material = FindMaterial(m_scope, HashText("OstrinBasicMaterial5"), HashText((prefix + model).c_str()))
                                         .Get<Material>();
                ASSERT_NE(material, nullptr) << prefix << model;
                const ResourceHandle texture =
                    step > 0 ? FindTexture(m_scope, HashText(GetTileGlowTextureName(0, model != "_tile", step).Text()), 0)
                             : ResourceHandle();
                ASSERT_TRUE(step == 0 || texture.IsLoaded()) << step;
                material->CreateMap(kMapSelfIllumination)->SetTexture(texture);
            }
        }
    }

    // A look-at camera at 52 degrees above the horizon, from the +z side like the game's.
    void LookAt(const Vector3& target, float distance, float aspect)
    {
        auto* camera = static_cast<PerspectiveLookAtCameraNode*>(m_stage->GetRootNode()->CreateChildOfKind(
            static_cast<uint8_t>(SceneNodeKind::PerspectiveLookAtCamera), HashedName("SheetCamera")));
        auto* lens = static_cast<PerspectiveLookAtCameraData*>(camera->GetCameraData());
        const float pitch = 52.0f * kPi / 180.0f;
        camera->SetTranslation(target + Vector3(0.0f, std::sin(pitch), std::cos(pitch)) * distance);
        lens->SetTarget(target);
        lens->SetFieldOfView(0.8f);
        lens->SetAspectRatio(aspect);
        lens->SetNear(std::max(1.0f, distance * 0.2f));
        lens->SetFar(distance * 4.0f + 100.0f);
        m_stage->SetActiveCamera(camera);
    }

    // The default camera: the "camera_out" rig with its "Camera".
    void DefaultCamera()
    {
        Scene* rig = Model("camera_out");
        ASSERT_NE(rig, nullptr);
        for (SceneNode* child : rig->GetRootNode()->GetChildren())
        {
            child->Clone(m_stage->GetRootNode(), false);
        }
        auto* camera = static_cast<CameraNode*>(FindInTypedLists(m_stage->GetRootNode(), 5, HashedName("Camera")));
        ASSERT_NE(camera, nullptr);
        camera->SetAspectRatio(float(m_width) / float(m_height));
        m_stage->SetActiveCamera(camera);
    }

    // Clones every root child of a model below the parent; false when there is no such model.
    bool Place(const std::string& name, SceneNode* parent)
    {
        Scene* model = Model(name);
        if (model == nullptr)
        {
            return false;
        }
        for (SceneNode* child : model->GetRootNode()->GetChildren())
        {
            child->Clone(parent, false);
        }
        return true;
    }

    // Clones one node of a model (found by name) below the parent.
    bool PlaceNode(const std::string& model, const std::string& node, SceneNode* parent)
    {
        Scene* scene = Model(model);
        SceneNode* found = scene != nullptr ? FindSceneNodeByName(scene->GetRootNode(), HashedName(node.c_str())) : nullptr;
        if (found == nullptr)
        {
            return false;
        }
        found->Clone(parent, false);
        return true;
    }

    Picture Draw(const Colour& clear)
    {
        m_stage->UpdateTransforms();
        BackBufferTarget& back = m_device->GetBackBufferTarget();
        back.SetViewportRect({0, 0, m_width, m_height});
        back.Bind(*m_device);
        m_device->Clear(clear, 3);
        m_stage->Submit(*m_renderer);
        EXPECT_EQ(m_device->Present(), PresentResult::Ok);
        return Picture(m_width, m_height, ReadBackFrame(*m_device, m_width, m_height));
    }

    // As a match draws the board: the scene into a target of the frame's size, then the post effect
    // (bright pass, blur, and the composite with the vignette and the two soft-light tints) with the
    // day's look at the stage's time, onto the back buffer.
    Picture DrawWithPostEffect()
    {
        const PostProcessSettings* look = FindPostProcessSettings(m_scope, 0);
        EXPECT_NE(look, nullptr);
        if (m_postFX == nullptr)
        {
            Texture* noise = FindTexture(m_scope, HashedName("Graphics/Textures/PostEffects/noise.tga").Value(), 0).Get<Texture>();
            Texture* vignette =
                FindTexture(m_scope, HashedName("Graphics/Textures/PostEffects/vignette.tga").Value(), 0).Get<Texture>();
            // The effect stands in white for a missing texture, which would lighten the whole frame.
            EXPECT_TRUE(noise != nullptr && vignette != nullptr);
            m_postFX.reset(CreatePostFX(*m_device));
            m_postFX->SetTextures(noise, vignette);
            m_sceneTarget = m_device->GetRenderTargetPool()->Acquire(HashedName("picture_scene").Value(), m_width,
                                                                     m_height, kTargetFormatRgba8, 0, 1);
        }
        auto* target = m_sceneTarget.Get<RenderTargetTexture>();
        m_stage->UpdateTransforms();
        if (m_particleRenderer != nullptr)
        {
            RenderTarget& depth = *m_depth.Get<RenderTarget>();
            depth.Bind(*m_device);
            m_device->Clear(Colour(1.0f, 0.0f, 0.0f, 0.0f), 1);
            depth.Unbind(*m_device);
        }
        target->Bind(*m_device);
        m_device->Clear(m_sky, 3);
        m_stage->Submit(*m_renderer);
        if (m_particleRenderer != nullptr)
        {
            m_particles->Render(*m_particleRenderer, *target, *m_stage->GetActiveCamera()->GetCameraData(),
                                m_depth.Get<RenderTargetTexture>()->GetTexture());
        }
        target->Unbind(*m_device);
        BackBufferTarget& back = m_device->GetBackBufferTarget();
        back.SetViewportRect({0, 0, m_width, m_height});
        back.Bind(*m_device);
        float bloom = 0.0f;
        float threshold = 0.0f;
        float noise = 0.0f;
        Vector3 colour1(0.5f, 0.5f, 0.5f);
        Vector3 colour2(0.5f, 0.5f, 0.5f);
        if (look != nullptr)
        {
            look->GetBloomIntensity(m_time, bloom);
            look->GetBrightPassTreshold(m_time, threshold);
            look->GetNoiseIntensity(m_time, noise);
            look->GetSoftLightBlendColour1(m_time, colour1);
            look->GetSoftLightBlendColour2(m_time, colour2);
        }
        m_postFX->Render(target->GetTexture().Get<Texture>(), bloom, threshold, noise, colour1, colour2);
        EXPECT_EQ(m_device->Present(), PresentResult::Ok);
        return Picture(m_width, m_height, ReadBackFrame(*m_device, m_width, m_height));
    }

    // The particle renderer, drawing over what the scene renderer drew, and a depth image at the far
    // plane, so that the models hide no particle: the effects show whole, at full resolution.
    void OpenParticles()
    {
        SetParticleQuality(2);
        InitialiseParticles(*m_device);
        CreateParticleRenderer(m_particleRenderer, *m_device, *m_device->GetGeometryGroup());
        m_depth = m_device->GetRenderTargetPool()->Acquire(NewRandomId(), m_width, m_height, kTargetFormatR32F, 0, 0);
        m_particles = std::make_unique<ParticleScene>();
    }

    // Starts an effect at a point and runs every effect the given seconds in steps of a thirtieth.
    void SpawnEffect(const std::string& name, const std::string& group, const Vector3& at)
    {
        SpawnEffect(name, group, Matrix4x4::Translation(at.x, at.y, at.z));
    }
    // As an effect node below a scene node starts it: placed and turned as that node is.
    void SpawnEffect(const std::string& name, const std::string& group, const Matrix4x4& world)
    {
        auto* system = new ParticleSystem(m_scope, HashText(name.c_str()), HashText(group.c_str()));
        EXPECT_NE(system->GetConfiguration(), nullptr) << name;
        system->SetTransform(world);
        m_particles->Add(system);
    }
    void RunEffects(float seconds)
    {
        for (float t = 0.0f; t + 1.0e-4f < seconds; t += 1.0f / 30.0f)
        {
            m_particles->Update(1.0f / 30.0f);
        }
    }
    // Also starts the particles' random numbers afresh, so that a picture does not depend on what
    // was drawn before it.
    void ClearEffects()
    {
        Core::srand(1);
        while (m_particles->GetSystems().Size() > 0)
        {
            m_particles->Remove(m_particles->GetSystems()[0]);
        }
    }

    // The stage, then the running effects over it.
    Picture DrawWithEffects(const Colour& clear)
    {
        m_stage->UpdateTransforms();
        BackBufferTarget& back = m_device->GetBackBufferTarget();
        RenderTarget& depth = *m_depth.Get<RenderTarget>();
        depth.Bind(*m_device);
        m_device->Clear(Colour(1.0f, 0.0f, 0.0f, 0.0f), 1);
        depth.Unbind(*m_device);
        back.SetViewportRect({0, 0, m_width, m_height});
        back.Bind(*m_device);
        m_device->Clear(clear, 3);
        m_stage->Submit(*m_renderer);
        m_particles->Render(*m_particleRenderer, back, *m_stage->GetActiveCamera()->GetCameraData(),
                            m_depth.Get<RenderTargetTexture>()->GetTexture());
        EXPECT_EQ(m_device->Present(), PresentResult::Ok);
        std::vector<uint8_t> rgba = ReadBackFrame(*m_device, m_width, m_height);
        // The window shows no alpha; the particles leave all sorts in it.
        for (std::size_t i = 3; i < rgba.size(); i += 4)
        {
            rgba[i] = 255;
        }
        return Picture(m_width, m_height, std::move(rgba));
    }

    // Looks at what is below the holder, framed by its bounds with room to spare.
    void Frame(SceneNode* holder, float room)
    {
        m_stage->UpdateTransforms();
        const BoundingBox& bounds = holder->GetBounds();
        Vector3 centre = (bounds.GetMin() + bounds.GetMax()) * 0.5f;
        float radius = (bounds.GetMax() - bounds.GetMin()).Length() * 0.5f;
        if (!(radius > 0.01f) || !(radius < 1.0e5f))
        {
            centre = Vector3();
            radius = 20.0f;
        }
        LookAt(centre, radius / std::sin(0.4f) * room, float(m_width) / float(m_height));
    }

    // One model alone, framed by its bounds.
    Picture DrawModel(const std::string& name, bool night)
    {
        NewStage(night, false);
        TransformNode* holder = m_stage->GetRootNode()->AddTransformNode(HashedName("model"));
        Place(name, holder);
        Frame(holder, 1.05f);
        return Draw(m_sky);
    }

    // A clip on the model it plays on, at a fraction of its length, the camera framing the model's
    // still pose so that what moves shows against the frame. The camera's clips move the rig's
    // camera over a small board; the day's turn the sun over the same board. A time of 0 or more
    // takes the place of the fraction; effects, when given, starts the effects for the clip's time.
    Picture DrawClip(const std::string& clip, const std::string& scene, float fraction, float seconds = -1.0f,
                     const std::function<void(float)>& effects = {})
    {
        const bool rig = scene == "camera_out";
        const bool day = scene.rfind("lighting", 0) == 0;
        NewStage(false, rig || day);
        SceneNode* moved = m_stage->GetRootNode();
        if (rig || day)
        {
            BuildBoard(SmallBoard());
            if (rig)
            {
                DefaultCamera();
            }
            else
            {
                const Vector<SceneNode*>& children = m_stage->GetRootNode()->GetChildren();
                Frame(children[children.Size() - 1], 0.8f);
            }
        }
        else
        {
            TransformNode* holder = m_stage->GetRootNode()->AddTransformNode(HashedName("model"));
            EXPECT_TRUE(Place(scene, holder)) << scene;
            Frame(holder, 1.2f);
            moved = holder;
        }
        ClipPlayer player(m_scope, moved, HashedName(clip.c_str()), 1.0f, 1.0f, false, false);
        EXPECT_TRUE(player.HasInstance()) << clip;
        player.Start();
        const float time = seconds >= 0.0f ? seconds : player.GetEndTime() * fraction;
        player.SetTime(time);
        player.Update(0.0f);
        if (effects)
        {
            ClearEffects();
            effects(time);
            return DrawWithEffects(Colour(0.62f, 0.72f, 0.78f, 1.0f));
        }
        return Draw(Colour(0.62f, 0.72f, 0.78f, 1.0f));
    }

    // Three tiles by three of the four factions and a neutral one, of one to three layers, with
    // buildings and squads.
    static BoardState SmallBoard()
    {
        BoardState board;
        const char buildings[4] = {'h', 'c', 'b', ' '};
        for (int r = 0; r < 3; ++r)
        {
            std::vector<BoardTile> row;
            for (int c = 0; c < 3; ++c)
            {
                BoardTile tile;
                const int i = r * 3 + c;
                tile.owner = i % 5 == 4 ? -1 : i % 5;
                tile.layers = 1 + (r + c) % 3;
                tile.building = buildings[(r + 2 * c) % 4];
                tile.soldiers = (r + c) % 2;
                row.push_back(tile);
            }
            board.rows.push_back(row);
        }
        return board;
    }

    // Every standing tile of the board, with its buildings and walkers, laid out as the level scene
    // does: rows along x (23.3 apart), columns along -z (27 apart, odd rows half a column further),
    // the container centring the board; a tile stands at its layers × 6.
    // Where the level scene stands a tile's top centre.
    static Vector3 TileTop(const BoardState& board, int r, int c)
    {
        int columns = 0;
        for (const auto& row : board.rows)
        {
            columns = std::max(columns, static_cast<int>(row.size()));
        }
        const int rows = static_cast<int>(board.rows.size());
        const BoardTile& tile = board.rows[r][c];
        return Vector3(-(rows * 0.5f) * 23.3f + r * 23.3f, tile.layers * 6.0f,
                       (columns * 0.5f) * 27.0f - (c * 27.0f) - (r % 2 == 1 ? 13.5f : 0.0f));
    }
    static SceneNode* TileNodeAt(Scene& stage, int r, int c)
    {
        const std::string location = "TN_TileLocation_" + std::to_string(r) + "_" + std::to_string(c);
        return FindSceneNodeByName(stage.GetRootNode(), HashedName(location.c_str()));
    }

    void BuildBoard(const BoardState& board, std::vector<PlacedMesh>* tops = nullptr)
    {
        const int rows = static_cast<int>(board.rows.size());
        int columns = 0;
        for (const auto& row : board.rows)
        {
            columns = std::max(columns, static_cast<int>(row.size()));
        }
        TransformNode* container = m_stage->GetRootNode()->AddTransformNode(HashedName("tiles"));
        container->SetTranslation(Vector3(-(rows * 0.5f) * 23.3f, 0.0f, (columns * 0.5f) * 27.0f));
        for (int r = 0; r < rows; ++r)
        {
            for (int c = 0; c < static_cast<int>(board.rows[r].size()); ++c)
            {
                const BoardTile& tile = board.rows[r][c];
                if (tile.layers == 0)
                {
                    continue;
                }
                const std::string location = "TN_TileLocation_" + std::to_string(r) + "_" + std::to_string(c);
                TransformNode* node = container->AddTransformNode(HashedName(location.c_str()));
                const Vector3 at(r * 23.3f, tile.layers * 6.0f, -(c * 27.0f) - (r % 2 == 1 ? 13.5f : 0.0f));
                node->SetTranslation(at);
                const std::string faction = tile.owner >= 0 && tile.owner < 4 ? kFactions[tile.owner] : "neutral";
                const std::size_t before = m_stage->GetMeshInstances().Size();
                const char* model = tile.broken ? "_tile_broken" : tile.layers == 1 ? "_tile_cracked" : "_tile";
                EXPECT_TRUE(Place(faction + model, node)) << location;
                if (tops != nullptr)
                {
                    for (std::size_t m = before; m < m_stage->GetMeshInstances().Size(); ++m)
                    {
                        tops->push_back({m_stage->GetMeshInstances()[static_cast<uint32_t>(m)],
                                         container->GetTranslation() + at, tile.owner, tile.layers});
                    }
                }
                if (tile.owner < 0 || tile.owner >= 4)
                {
                    continue;
                }
                const char* kind = tile.building == 'c' ? "cannon" : tile.building == 'b' ? "barrack"
                                                                   : tile.building == 'h' ? "harvester" : nullptr;
                if (kind != nullptr)
                {
                    SceneNode* locator = FindSceneNodeByName(
                        node, HashedName(tile.building == 'h' ? "harvester_TRANSFORM" : "cannonbarrack_TRANSFORM"));
                    EXPECT_NE(locator, nullptr) << location;
                    if (locator != nullptr)
                    {
                        EXPECT_TRUE(PlaceNode(faction + "_" + kind, std::string(kind) + "_TRANSFORM", locator));
                    }
                }
                if (tile.soldiers > 0)
                {
                    SceneNode* locator = FindSceneNodeByName(node, HashedName("walker_TRANSFORM"));
                    if (locator != nullptr)
                    {
                        EXPECT_TRUE(PlaceNode(faction + "_walker", "walker_TRANSFORM", locator));
                    }
                }
            }
        }
    }

    // A material of one flat colour: drawn under a white ambient light alone, it shows that colour.
    ResourceHandle FlatMaterial(uint8_t r, uint8_t g, uint8_t b)
    {
        std::vector<uint8_t> texels(16);
        for (std::size_t i = 0; i < texels.size(); i += 4)
        {
            texels[i] = r;
            texels[i + 1] = g;
            texels[i + 2] = b;
            texels[i + 3] = 255;
        }
        TextureLevel level;
        level.width = 2;
        level.height = 2;
        level.texels = texels.data();
        GlBackend& backend = m_device->GetBackend();
        const GlHandle handle = backend.CreateTexture(TexelFormat::Rgba8, &level, 1);
        const std::string name = "flat" + std::to_string(m_textures.size());
        m_textures.emplace_back(new ResourceEntryOf<Texture>(
            new Texture(HashedName(name.c_str()).Value(), &backend, handle, 2, 2, true)));
        ResourceHandle material = m_flat->CreateMaterial(HashedName(name.c_str()).Value());
        material.Get<Material>()->CreateMap(kMapDiffuse)->SetTexture(m_textures.back());
        return material;
    }

    // Where a world point lands on the frame, in pixels from the top left.
    bool Project(const Vector3& point, float& x, float& y) const
    {
        CameraData* camera = m_stage->GetActiveCamera()->GetCameraData();
        const Matrix4x4 viewProjection = Matrix4x4::Multiply(camera->GetView(), camera->GetProjection(m_device));
        const Vector4 clip = TransformVector4(Vector4(point.x, point.y, point.z, 1.0f), viewProjection);
        if (clip.w <= 0.0f)
        {
            return false;
        }
        x = (clip.x / clip.w + 1.0f) * 0.5f * float(m_width);
        y = (1.0f - clip.y / clip.w) * 0.5f * float(m_height);
        return true;
    }

    RenderDevice* m_device = nullptr;
    std::unique_ptr<SceneRenderer> m_renderer;
    ResourceScope* m_scope = nullptr;
    std::unique_ptr<Scene> m_stage;
    std::unique_ptr<ClipPlayer> m_day;
    std::unique_ptr<MaterialGroup> m_flat = std::make_unique<MaterialGroup>();
    std::vector<ResourceHandle> m_textures;
    std::vector<ResourceHandle> m_flatForTile;
    ParticleRenderer* m_particleRenderer = nullptr;
    std::unique_ptr<ParticleScene> m_particles;
    ResourceHandle m_depth;
    Colour m_sky;
    float m_time = kNoon;
    std::unique_ptr<PostFX> m_postFX;
    ResourceHandle m_sceneTarget;
    bool m_loaded = false;
    int m_width = 0;
    int m_height = 0;
};

std::vector<std::string> ModelNames()
{
    SourceNode root;
    SourceError error;
    std::vector<NameEntry> names;
    EXPECT_TRUE(ReadJsonSource(kNames, root, error)) << error.Describe();
    EXPECT_TRUE(ReadNameTable(kNames, root, names, error)) << error.Describe();
    std::vector<std::string> models;
    for (const NameEntry& entry : names)
    {
        // The lighting scenes, the camera rig and the bird routes are not models to look at.
        if (entry.kind == "scene" && entry.name.rfind("lighting", 0) != 0 && entry.name != "camera_out" &&
            entry.name != "bird_locators")
        {
            models.push_back(entry.name);
        }
    }
    return models;
}

// Every clip of the name table once, on the first model it may play on whose name starts like the
// clip's (a faction's clip on that faction's model), else on the first.
std::vector<std::pair<std::string, std::string>> ClipsAndModels()
{
    SourceNode root;
    SourceError error;
    std::vector<NameEntry> names;
    EXPECT_TRUE(ReadJsonSource(kNames, root, error)) << error.Describe();
    EXPECT_TRUE(ReadNameTable(kNames, root, names, error)) << error.Describe();
    std::vector<std::pair<std::string, std::string>> clips;
    for (const NameEntry& entry : names)
    {
        if (entry.kind != "clip")
        {
            continue;
        }
        const std::string word = entry.name.substr(0, entry.name.find('_') + 1);
        const bool alike = entry.scene.rfind(word, 0) == 0;
        auto known = std::find_if(clips.begin(), clips.end(), [&](const auto& c) { return c.first == entry.name; });
        if (known == clips.end())
        {
            clips.emplace_back(entry.name, entry.scene);
        }
        else if (alike && known->second.rfind(word, 0) != 0)
        {
            known->second = entry.scene;
        }
    }
    return clips;
}

// Every effect of the name table with its group.
std::vector<std::pair<std::string, std::string>> EffectsAndGroups()
{
    SourceNode root;
    SourceError error;
    std::vector<NameEntry> names;
    EXPECT_TRUE(ReadJsonSource(kNames, root, error)) << error.Describe();
    EXPECT_TRUE(ReadNameTable(kNames, root, names, error)) << error.Describe();
    std::vector<std::pair<std::string, std::string>> effects;
    for (const NameEntry& entry : names)
    {
        if (entry.kind == "effect")
        {
            effects.emplace_back(entry.name, entry.group.empty() ? entry.name : entry.group);
        }
    }
    return effects;
}
} // namespace

// Every model by day and by night, ten to a row, in the name table's order (listed beside the
// sheets), each sheet a golden.
TEST_F(ModelPictures, ContactSheetsOfEveryModelByDayAndNight)
{
    SKIP_WITHOUT_DISPLAY();
    Open(kCellWidth, kCellHeight);
    const std::vector<std::string> models = ModelNames();
    ASSERT_FALSE(models.empty());
    const int columns = 10;
    const int rows = (static_cast<int>(models.size()) + columns - 1) / columns;
    std::ofstream index(kPictures + "/contact_sheet.txt");
    for (std::size_t i = 0; i < models.size(); ++i)
    {
        index << i / columns << "," << i % columns << " " << models[i] << "\n";
    }
    for (bool night : {false, true})
    {
        Picture sheet(columns * kCellWidth, rows * kCellHeight);
        for (std::size_t i = 0; i < models.size(); ++i)
        {
            sheet.Blit(DrawModel(models[i], night), static_cast<int>(i % columns) * kCellWidth,
                       static_cast<int>(i / columns) * kCellHeight);
        }
        const char* name = night ? "contact_sheet_night" : "contact_sheet_day";
        sheet.Write(name);
        EXPECT_TRUE(MatchesGolden(name, sheet.rgba, sheet.width, sheet.height));
    }
}

// A four-player match of vellmoor-sim on the largest board (level 35, 11 × 11 with 82 tiles), at turns 1, 15 and 30, by
// noon and by night from the default camera.
TEST_F(ModelPictures, BoardPreviewOfASimulatedMatch)
{
    SKIP_WITHOUT_DISPLAY();
    Open(kBoardWidth, kBoardHeight);
    const std::vector<BoardState> boards = ReadWatchedBoards(RunSim("--level 35 --ai 1,1,1,1 --seed 4 --max-turns 30"));
    ASSERT_GE(boards.size(), 30u) << "vellmoor-sim gave " << boards.size() << " boards";
    for (std::size_t turn : {1u, 15u, 30u})
    {
        for (bool night : {false, true})
        {
            NewStage(night, true);
            DefaultCamera();
            BuildBoard(boards[turn - 1]);
            const Picture frame = DrawWithPostEffect();
            frame.Write("board_turn" + std::to_string(turn) + (night ? "_night" : "_noon"));
        }
    }
    // The whole day on one sheet: turn 15 at dawn, noon, dusk and midnight, at half size.
    Picture day(kBoardWidth, kBoardHeight);
    const float times[4] = {kDawn, kNoon, kDusk, kMidnight};
    for (int i = 0; i < 4; ++i)
    {
        NewStageAt(times[i], true);
        DefaultCamera();
        BuildBoard(boards[14]);
        day.Blit(HalfSize(DrawWithPostEffect()), (i % 2) * kBoardWidth / 2, (i / 2) * kBoardHeight / 2);
    }
    day.Write("board_turn15_day");
}

namespace
{
// A tile of the board by row and column.
struct Spot
{
    int r = -1;
    int c = -1;
    bool Found() const { return r >= 0; }
};

// What a turn of the run did, read from the boards before and after it: a harvester's tile that lost
// a layer; the tiles sunk at once (a chain of up to six is preferred); a cannon and the nearest other owner's tile that lost land;
// a squad leaving a tile for one of its owner's that is not next to it, as only a carrier moves.
struct MatchMoments
{
    std::size_t harvestTurn = 0;
    Spot harvest;
    std::size_t collapseTurn = 0;
    std::vector<Spot> collapse;
    std::size_t shotTurn = 0;
    Spot cannon;
    Spot target;
    std::size_t carrierTurn = 0;
    Spot from;
    Spot to;
};

const BoardTile* TileOf(const BoardState& board, int r, int c)
{
    if (r < 0 || r >= static_cast<int>(board.rows.size()) || c < 0 || c >= static_cast<int>(board.rows[r].size()))
    {
        return nullptr;
    }
    return &board.rows[r][c];
}

template <typename Visit> void ForEachTile(const BoardState& board, Visit visit)
{
    for (int r = 0; r < static_cast<int>(board.rows.size()); ++r)
    {
        for (int c = 0; c < static_cast<int>(board.rows[r].size()); ++c)
        {
            visit(r, c, board.rows[r][c]);
        }
    }
}

MatchMoments FindMatchMoments(const std::vector<BoardState>& boards,
                              const std::function<Vector3(const BoardState&, int, int)>& place)
{
    MatchMoments moments;
    auto apart = [&](const BoardState& board, Spot a, Spot b)
    {
        Vector3 d = place(board, a.r, a.c) - place(board, b.r, b.c);
        d.y = 0.0f;
        return d.Length();
    };
    for (std::size_t k = 1; k < boards.size(); ++k)
    {
        const BoardState& before = boards[k - 1];
        const BoardState& after = boards[k];
        std::vector<Spot> sunk;
        ForEachTile(before,
                    [&](int r, int c, const BoardTile& was)
                    {
                        const BoardTile* now = TileOf(after, r, c);
                        if (now == nullptr || was.layers == 0)
                        {
                            return;
                        }
                        if (!moments.harvest.Found() && was.building == 'h' && was.owner >= 0 &&
                            now->owner == was.owner && now->layers > 0 && now->layers < was.layers)
                        {
                            moments.harvestTurn = k;
                            moments.harvest = {r, c};
                        }
                        if (now->layers == 0)
                        {
                            sunk.push_back({r, c});
                        }
                    });
        // A chain of a few tiles shows best; a whole island going down at once comes last.
        auto fit = [](std::size_t n) { return n < 2 ? 1000 : n <= 6 ? 6 - static_cast<int>(n) : static_cast<int>(n); };
        if (fit(sunk.size()) < fit(moments.collapse.size()))
        {
            moments.collapseTurn = k;
            moments.collapse = sunk;
        }
        if (!moments.target.Found())
        {
            ForEachTile(before,
                        [&](int r, int c, const BoardTile& was)
                        {
                            if (moments.target.Found() || was.building != 'c' || was.owner < 0)
                            {
                                return;
                            }
                            float nearest = 150.0f;
                            ForEachTile(before,
                                        [&](int tr, int tc, const BoardTile& other)
                                        {
                                            const BoardTile* now = TileOf(after, tr, tc);
                                            const float d = apart(before, {r, c}, {tr, tc});
                                            if (other.layers > 0 && other.owner != was.owner && now != nullptr &&
                                                now->layers < other.layers && d > 1.0f && d < nearest)
                                            {
                                                nearest = d;
                                                moments.shotTurn = k;
                                                moments.cannon = {r, c};
                                                moments.target = {tr, tc};
                                            }
                                        });
                        });
        }
        if (!moments.to.Found())
        {
            ForEachTile(before,
                        [&](int r, int c, const BoardTile& was)
                        {
                            const BoardTile* left = TileOf(after, r, c);
                            if (moments.to.Found() || was.owner < 0 || was.soldiers == 0 || left == nullptr ||
                                left->soldiers >= was.soldiers)
                            {
                                return;
                            }
                            ForEachTile(after,
                                        [&](int tr, int tc, const BoardTile& now)
                                        {
                                            const BoardTile* had = TileOf(before, tr, tc);
                                            if (!moments.to.Found() && now.owner == was.owner && had != nullptr &&
                                                now.soldiers > (had->owner == was.owner ? had->soldiers : 0) &&
                                                apart(before, {r, c}, {tr, tc}) > 40.0f)
                                            {
                                                moments.carrierTurn = k;
                                                moments.from = {r, c};
                                                moments.to = {tr, tc};
                                            }
                                        });
                        });
        }
    }
    // The chain as it runs: outwards from its first tile.
    if (!moments.collapse.empty())
    {
        const BoardState& board = boards[moments.collapseTurn - 1];
        const Spot first = moments.collapse.front();
        std::stable_sort(moments.collapse.begin(), moments.collapse.end(),
                         [&](Spot a, Spot b) { return apart(board, first, a) < apart(board, first, b); });
    }
    return moments;
}

const char* const kEffectFactions[4] = {"Kangaroo", "Empire", "Pirates", "Kartel"};
// Each faction's harvest impact, in frames at 24 a second.
const float kImpactFrames[4] = {59.0f, 61.0f, 37.0f, 49.0f};
} // namespace

// A few moments of the same vellmoor-sim run as the board preview, replayed on the board of the turn
// they happen in from the default camera, at noon and at night with the post effect: a harvest just
// after its impact, a chain of tiles collapsing, a cannon shot with its shell on the way and a carrier
// on its move. Each whole frame goes to the pictures; a part around each moment makes the golden.
TEST_F(ModelPictures, MomentsOfASimulatedMatchAtNoonAndNight)
{
    SKIP_WITHOUT_DISPLAY();
    Open(kBoardWidth, kBoardHeight);
    OpenParticles();
    const std::vector<BoardState> boards = ReadWatchedBoards(RunSim("--level 35 --ai 1,1,1,1 --seed 4 --max-turns 30"));
    ASSERT_GE(boards.size(), 30u);
    const MatchMoments moments = FindMatchMoments(boards, &ModelPictures::TileTop);
    ASSERT_TRUE(moments.harvest.Found()) << "no harvest in the run";
    ASSERT_GE(moments.collapse.size(), 2u) << "no chain collapse in the run";
    ASSERT_TRUE(moments.target.Found()) << "no cannon shot in the run";
    ASSERT_TRUE(moments.to.Found()) << "no carrier move in the run";
    std::printf("harvest turn %zu, collapse of %zu tiles turn %zu, shot turn %zu, carrier turn %zu\n",
                moments.harvestTurn, moments.collapse.size(), moments.collapseTurn, moments.shotTurn,
                moments.carrierTurn);

    constexpr int kPartWidth = 320;
    constexpr int kPartHeight = 180;
    Picture sheet(4 * kPartWidth, 2 * kPartHeight);
    std::ofstream index(kPictures + "/match_moments.txt");
    auto keep = [&](const char* name, int column, bool night, const Vector3& centre)
    {
        const Picture frame = DrawWithPostEffect();
        frame.Write(std::string("match_") + name + (night ? "_night" : "_noon"));
        float x = 0.0f;
        float y = 0.0f;
        EXPECT_TRUE(Project(centre, x, y)) << name;
        sheet.Blit(Crop(frame, static_cast<int>(x) - kPartWidth / 2, static_cast<int>(y) - kPartHeight / 2, kPartWidth,
                        kPartHeight),
                   column * kPartWidth, night ? kPartHeight : 0);
        if (!night)
        {
            index << "column " << column << ": " << name << "\n";
        }
    };
    auto stage = [&](bool night, const BoardState& board)
    {
        NewStageAt(night ? kMidnight : kNoon, true);
        DefaultCamera();
        ClearEffects();
        BuildBoard(board);
        m_stage->UpdateTransforms();
    };
    std::vector<std::unique_ptr<ClipPlayer>> players;
    auto play = [&](SceneNode* node, const std::string& clip, float time)
    {
        EXPECT_NE(node, nullptr) << clip;
        if (node == nullptr)
        {
            return;
        }
        players.push_back(std::make_unique<ClipPlayer>(m_scope, node, HashedName(clip.c_str()), 1.0f, 1.0f, false, false));
        EXPECT_TRUE(players.back()->HasInstance()) << clip;
        players.back()->Start();
        players.back()->SetTime(time);
        players.back()->Update(0.0f);
    };

    for (bool night : {false, true})
    {
        // The harvest a quarter second after its impact: the head down, the tile sinking its layer
        // and the drop's dust and sparks.
        {
            const BoardState& board = boards[moments.harvestTurn - 1];
            const auto [r, c] = moments.harvest;
            const int owner = board.rows[r][c].owner;
            stage(night, board);
            const float impact = kImpactFrames[owner] / 24.0f;
            SceneNode* tile = TileNodeAt(*m_stage, r, c);
            play(tile != nullptr ? FindSceneNodeByName(tile, HashedName("harvester_TRANSFORM")) : nullptr,
                 std::string(kFactions[owner]) + "_harvester_harvest_anim", impact + 0.25f);
            play(tile, std::string(kFactions[owner]) + "_tile_drop", impact + 0.25f);
            const std::string effect = std::string("Tile_Drop_") + kEffectFactions[owner];
            SpawnEffect(effect, effect, TileTop(board, r, c));
            RunEffects(0.25f);
            keep("harvest", 0, night, TileTop(board, r, c));
            players.clear();
        }
        // The chain: its tiles starting their collapse a third of a second apart, 0.8 s after the
        // first.
        {
            BoardState board = boards[moments.collapseTurn - 1];
            for (const Spot& spot : moments.collapse)
            {
                board.rows[spot.r][spot.c].broken = true;
                board.rows[spot.r][spot.c].building = ' ';
                board.rows[spot.r][spot.c].soldiers = 0;
            }
            stage(night, board);
            // Framed on the tiles already going down: a turn's sunk tiles may lie far apart.
            Vector3 centre;
            int started = 0;
            const std::size_t count = moments.collapse.size();
            for (std::size_t i = 0; i < count; ++i)
            {
                const Spot& spot = moments.collapse[i];
                const float t = 0.8f - static_cast<float>(i) / 3.0f;
                if (t < 0.0f)
                {
                    continue;
                }
                centre = centre + TileTop(board, spot.r, spot.c);
                ++started;
                play(TileNodeAt(*m_stage, spot.r, spot.c), "tile_broken_collapse" + std::to_string(1 + i % 10) + "_anim",
                     t);
                SpawnEffect("Tile_Collapse", "Tile_Collapse", TileTop(board, spot.r, spot.c));
                // On to the next tile's start, or to the moment after the last one to start.
                const bool next = i + 1 < count && t - 1.0f / 3.0f >= 0.0f;
                RunEffects(next ? 1.0f / 3.0f : t);
            }
            keep("collapse", 1, night, centre * (1.0f / static_cast<float>(started)));
            players.clear();
        }
        // The shot 0.45 s after the firing frame: the barrel recoiling in smoke and its flash, the
        // shell on its arc with its trail.
        {
            const BoardState& board = boards[moments.shotTurn - 1];
            const auto [r, c] = moments.cannon;
            const int owner = board.rows[r][c].owner;
            stage(night, board);
            const float fire = 20.0f / 30.0f;
            const float since = 0.45f;
            SceneNode* tile = TileNodeAt(*m_stage, r, c);
            SceneNode* locator = tile != nullptr ? FindSceneNodeByName(tile, HashedName("cannonbarrack_TRANSFORM")) : nullptr;
            const std::string clip = std::string(kFactions[owner]) + "_cannon_fire_anim" + (owner == 2 ? "_20_-20" : "");
            play(locator, clip, fire + since);
            m_stage->UpdateTransforms();
            const std::string faction = kEffectFactions[owner];
            if (locator != nullptr)
            {
                SpawnEffect("Canon_Fire_" + faction, "Canon_Fire_" + faction, locator->GetWorldMatrix());
            }
            SceneNode* muzzle = tile != nullptr ? FindSceneNodeByName(tile, HashedName("shell_SPAWN_end")) : nullptr;
            EXPECT_NE(muzzle, nullptr);
            const Vector3 from = muzzle != nullptr ? muzzle->GetWorldMatrix().GetTranslation() : TileTop(board, r, c);
            if (muzzle != nullptr)
            {
                SpawnEffect("Canon_FireDirection_" + faction, "Canon_FireDirection_" + faction, muzzle->GetWorldMatrix());
            }
            // The shell flies 1.2 s on an arc 25 units high; its trail follows it.
            const Vector3 to = TileTop(board, moments.target.r, moments.target.c);
            auto arc = [&](float t)
            {
                const float f = std::min(t / 1.2f, 1.0f);
                return from + (to - from) * f + Vector3(0.0f, 100.0f * f * (1.0f - f), 0.0f);
            };
            auto* trail = new ParticleSystem(m_scope, HashText(("Canon_Trail_" + faction).c_str()),
                                             HashText(("Canon_Trail_" + faction).c_str()));
            m_particles->Add(trail);
            for (float t = 0.0f; t + 1.0e-4f < since; t += 1.0f / 30.0f)
            {
                const Vector3 at = arc(t);
                trail->SetTransform(Matrix4x4::Translation(at.x, at.y, at.z));
                m_particles->Update(1.0f / 30.0f);
            }
            TransformNode* shell = m_stage->GetRootNode()->AddTransformNode(HashedName("shell"));
            shell->SetTranslation(arc(since));
            EXPECT_TRUE(Place("neutral_shell", shell));
            keep("shot", 2, night, (from + arc(since)) * 0.5f);
            players.clear();
        }
        // The carrier halfway along its move, nose first, its trail behind it.
        {
            const BoardState& board = boards[moments.carrierTurn - 1];
            const int owner = board.rows[moments.from.r][moments.from.c].owner;
            stage(night, board);
            const Vector3 a = TileTop(board, moments.from.r, moments.from.c) + Vector3(0.0f, 18.0f, 0.0f);
            const Vector3 b = TileTop(board, moments.to.r, moments.to.c) + Vector3(0.0f, 18.0f, 0.0f);
            TransformNode* carrier = m_stage->GetRootNode()->AddTransformNode(HashedName("carrier"));
            EXPECT_TRUE(Place(std::string(kFactions[owner]) + "_taxi", carrier));
            m_stage->UpdateTransforms();
            // The nose is opposite the first trail point.
            SceneNode* spawn = FindSceneNodeByName(carrier, HashedName("particle_SPAWN1"));
            ASSERT_NE(spawn, nullptr);
            const Vector3 behind = spawn->GetWorldMatrix().GetTranslation();
            const float nose = std::atan2(behind.z, -behind.x);
            const float heading = std::atan2(-(b.z - a.z), b.x - a.x);
            const Quaternion turn = Quaternion::FromAxisAngle(heading - nose, Vector3(0.0f, 1.0f, 0.0f));
            carrier->SetRotation(turn);
            play(carrier, std::string(kFactions[owner]) + "_taxi_fly_anim", 0.5f);
            const std::string effect = std::string("Taxi_Trail_") + kEffectFactions[owner];
            auto* trail = new ParticleSystem(m_scope, HashText(effect.c_str()), HashText(effect.c_str()));
            m_particles->Add(trail);
            for (float t = 0.0f; t + 1.0e-4f < 1.0f; t += 1.0f / 30.0f)
            {
                const Vector3 at = a + (b - a) * (0.2f + 0.3f * t);
                carrier->SetTranslation(at);
                m_stage->UpdateTransforms();
                trail->SetTransform(spawn->GetWorldMatrix());
                m_particles->Update(1.0f / 30.0f);
            }
            keep("carrier", 3, night, a + (b - a) * 0.5f);
            players.clear();
        }
    }
    sheet.Write("match_moments");
    EXPECT_TRUE(MatchesGolden("match_moments", sheet.rgba, sheet.width, sheet.height));
}

// Each tile of the largest board (level 35) drawn in a colour of its own, under a white ambient light alone,
// from the default camera at 1280 × 720: the pixel at the projection of each tile's top centre is
// that tile's colour, so no top is hidden by a taller one in front or left outside the frame.
TEST_F(ModelPictures, EveryTileTopOfTheLargestBoardShowsAtItsCentre)
{
    SKIP_WITHOUT_DISPLAY();
    Open(kBoardWidth, kBoardHeight);
    const std::vector<BoardState> boards = ReadWatchedBoards(RunSim("--level 35 --ai 0,0,0,0 --max-turns 1"));
    ASSERT_FALSE(boards.empty());
    NewStage(false, true);
    for (LightNode* light : m_stage->GetLights())
    {
        const bool ambient = light->GetName() == HashedName("neutral_tile_ambientLight1");
        light->SetColour(ambient ? Vector3(1.0f, 1.0f, 1.0f) : Vector3());
        light->SetIntensity(ambient ? 1.0f : 0.0f);
    }
    DefaultCamera();
    std::vector<PlacedMesh> meshes;
    BuildBoard(TilesOnly(boards.front()), &meshes);
    // One colour per tile, in the order the tiles were placed.
    std::vector<Vector3> centres;
    std::vector<std::array<uint8_t, 3>> colours;
    for (const auto& [mesh, centre, owner, layers] : meshes)
    {
        if (centres.empty() || centres.back().x != centre.x || centres.back().z != centre.z)
        {
            const int i = static_cast<int>(centres.size());
            colours.push_back({static_cast<uint8_t>(20 + (i % 12) * 19), static_cast<uint8_t>(20 + (i / 12) * 19), 90});
            centres.push_back(centre);
            m_flatForTile.push_back(FlatMaterial(colours.back()[0], colours.back()[1], colours.back()[2]));
        }
        auto* instance = static_cast<MeshInstanceNode*>(mesh);
        for (MeshPart* const* part = instance->PartsBegin(); part != instance->PartsEnd(); ++part)
        {
            (*part)->SetMaterial(m_flatForTile.back());
        }
    }
    const Picture frame = Draw(Colour(0.0f, 0.0f, 0.0f, 1.0f));
    frame.Write("tile_tops");
    for (std::size_t i = 0; i < centres.size(); ++i)
    {
        float x = 0.0f;
        float y = 0.0f;
        ASSERT_TRUE(Project(centres[i], x, y)) << "tile " << i;
        ASSERT_TRUE(x >= 0.0f && x < kBoardWidth && y >= 0.0f && y < kBoardHeight) << "tile " << i << " at " << x << ", " << y;
        const uint8_t* pixel = frame.At(static_cast<int>(x), static_cast<int>(y));
        EXPECT_TRUE(std::abs(pixel[0] - colours[i][0]) <= 2 && std::abs(pixel[1] - colours[i][1]) <= 2 &&
                    std::abs(pixel[2] - colours[i][2]) <= 2)
            << "tile " << i << " at " << x << ", " << y << " shows " << int(pixel[0]) << " " << int(pixel[1]) << " "
            << int(pixel[2]);
    }
}

// Every clip on its model at its first, middle and last frame, four clips to a row, and every effect
// half a second after its start (each sheet listed beside it).
TEST_F(ModelPictures, AnimatedContactSheetsOfEveryClipAndEffect)
{
    SKIP_WITHOUT_DISPLAY();
    Open(kCellWidth, kCellHeight);
    const auto clips = ClipsAndModels();
    ASSERT_GE(clips.size(), 100u);
    const int perRow = 4;
    const int rows = (static_cast<int>(clips.size()) + perRow - 1) / perRow;
    Picture sheet(perRow * 3 * kCellWidth, rows * kCellHeight);
    std::filesystem::create_directories(kPictures);
    std::ofstream index(kPictures + "/clip_sheet.txt");
    for (std::size_t i = 0; i < clips.size(); ++i)
    {
        index << i / perRow << "," << i % perRow << " " << clips[i].first << " on " << clips[i].second << "\n";
        for (int f = 0; f < 3; ++f)
        {
            sheet.Blit(DrawClip(clips[i].first, clips[i].second, 0.5f * static_cast<float>(f)),
                       static_cast<int>((i % perRow) * 3 + f) * kCellWidth, static_cast<int>(i / perRow) * kCellHeight);
        }
    }
    sheet.Write("clip_sheet");

    // Every effect half a second after its start on a neutral tile, ten to a row.
    OpenParticles();
    const auto effects = EffectsAndGroups();
    ASSERT_GE(effects.size(), 70u);
    const int columns = 10;
    Picture effectSheet(columns * kCellWidth,
                        (static_cast<int>(effects.size()) + columns - 1) / columns * kCellHeight);
    std::ofstream effectIndex(kPictures + "/effect_sheet.txt");
    for (std::size_t i = 0; i < effects.size(); ++i)
    {
        effectIndex << i / columns << "," << i % columns << " " << effects[i].first << "\n";
        NewStage(false, false);
        TransformNode* holder = m_stage->GetRootNode()->AddTransformNode(HashedName("model"));
        Place("neutral_tile", holder);
        LookAt(Vector3(0.0f, 4.0f, 0.0f), 70.0f, float(m_width) / float(m_height));
        ClearEffects();
        SpawnEffect(effects[i].first, effects[i].second, Vector3());
        RunEffects(0.5f);
        effectSheet.Blit(DrawWithEffects(Colour(0.62f, 0.72f, 0.78f, 1.0f)), static_cast<int>(i % columns) * kCellWidth,
                         static_cast<int>(i / columns) * kCellHeight);
    }
    effectSheet.Write("effect_sheet");
}

// Strips of five moments with their effects: a harvest (the head down at its impact in the middle
// picture, the tile's drop effect from then on), a chain of three tiles collapsing a third of a
// second apart, each with its collapse effect, and a cannon shot from before the firing frame to the
// barrel's return, the muzzle flash from the firing frame.
TEST_F(ModelPictures, StripsOfAHarvestAChainCollapseAndACannonShot)
{
    SKIP_WITHOUT_DISPLAY();
    Open(kCellWidth, kCellHeight);
    OpenParticles();
    const Colour sky(0.62f, 0.72f, 0.78f, 1.0f);
    auto strip = [&](const char* name, const std::vector<Picture>& frames)
    {
        Picture picture(static_cast<int>(frames.size()) * kCellWidth, kCellHeight);
        for (std::size_t i = 0; i < frames.size(); ++i)
        {
            picture.Blit(frames[i], static_cast<int>(i) * kCellWidth, 0);
        }
        picture.Write(name);
        EXPECT_TRUE(MatchesGolden(name, picture.rgba, picture.width, picture.height));
    };
    auto after = [&](const char* effect, float start, const Vector3& at)
    {
        return [=, this](float time)
        {
            if (time >= start)
            {
                SpawnEffect(effect, effect, at);
                RunEffects(time - start);
            }
        };
    };

    // Harvest: kangaroo's head strikes at frame 59 of 24 a second. As the game starts a harvest: the
    // harvester's clip on its locator and the tile's drop clip on the tile, together.
    {
        std::vector<Picture> frames;
        const float impact = 59.0f / 24.0f;
        for (float t : {0.0f, impact - 0.8f, impact, impact + 0.3f, impact + 0.8f})
        {
            NewStage(false, false);
            ClearEffects();
            TransformNode* holder = m_stage->GetRootNode()->AddTransformNode(HashedName("tile"));
            EXPECT_TRUE(Place("kangaroo_tile", holder));
            SceneNode* locator = FindSceneNodeByName(holder, HashedName("harvester_TRANSFORM"));
            EXPECT_NE(locator, nullptr);
            if (locator == nullptr)
            {
                return;
            }
            EXPECT_TRUE(PlaceNode("kangaroo_harvester", "harvester_TRANSFORM", locator));
            ClipPlayer harvest(m_scope, locator, HashedName("kangaroo_harvester_harvest_anim"), 1.0f, 1.0f, false, false);
            ClipPlayer drop(m_scope, holder, HashedName("kangaroo_tile_drop"), 1.0f, 1.0f, false, false);
            for (ClipPlayer* player : {&harvest, &drop})
            {
                EXPECT_TRUE(player->HasInstance());
                player->Start();
                player->SetTime(t);
                player->Update(0.0f);
            }
            after("Tile_Drop_Kangaroo", impact, Vector3())(t);
            LookAt(Vector3(0.0f, 2.0f, 0.0f), 62.0f, float(m_width) / float(m_height));
            frames.push_back(DrawWithEffects(sky));
        }
        strip("strip_harvest", frames);
    }
    // Chain collapse: three broken tiles in a row, each starting its collapse a third of a second
    // after the one before.
    {
        std::vector<Picture> frames;
        for (float t : {0.0f, 0.4f, 0.8f, 1.2f, 1.8f})
        {
            NewStage(false, true);
            ClearEffects();
            TransformNode* row = m_stage->GetRootNode()->AddTransformNode(HashedName("row"));
            std::vector<std::unique_ptr<ClipPlayer>> players;
            for (int i = 0; i < 3; ++i)
            {
                const std::string name = "tile" + std::to_string(i);
                const Vector3 at(0.0f, 6.0f, -27.0f * static_cast<float>(i));
                TransformNode* holder = row->AddTransformNode(HashedName(name.c_str()));
                holder->SetTranslation(at);
                EXPECT_TRUE(Place(std::string(kFactions[i]) + "_tile_broken", holder));
                players.push_back(std::make_unique<ClipPlayer>(m_scope, holder, HashedName("tile_broken_collapse1_anim"),
                                                               1.0f, 1.0f, false, false));
                EXPECT_TRUE(players.back()->HasInstance());
                players.back()->Start();
                const float start = static_cast<float>(i) / 3.0f;
                players.back()->SetTime(std::max(0.0f, t - start));
                players.back()->Update(0.0f);
                after("Tile_Collapse", start, at)(t);
            }
            // Far enough back that the near tile shows whole.
            LookAt(Vector3(0.0f, 0.0f, -27.0f), 82.0f, float(m_width) / float(m_height));
            frames.push_back(DrawWithEffects(sky));
        }
        strip("strip_collapse", frames);
    }
    // Cannon shot: the record's firing frame 20 and the barrel back at 40, at 30 a second. As the game
    // fires: the fire effect at the building's locator (the model's origin here) and the muzzle
    // flash at "shell_SPAWN_end", both from the firing frame.
    {
        std::vector<Picture> frames;
        const float fire = 20.0f / 30.0f;
        auto shot = [&](float time)
        {
            if (time < fire)
            {
                return;
            }
            SpawnEffect("Canon_Fire_Kangaroo", "Canon_Fire_Kangaroo", Vector3());
            m_stage->UpdateTransforms();
            SceneNode* muzzle = FindSceneNodeByName(m_stage->GetRootNode(), HashedName("shell_SPAWN_end"));
            EXPECT_NE(muzzle, nullptr);
            if (muzzle != nullptr)
            {
                SpawnEffect("Canon_FireDirection_Kangaroo", "Canon_FireDirection_Kangaroo", muzzle->GetWorldMatrix());
            }
            RunEffects(time - fire);
        };
        for (float t : {0.4f, fire, fire + 0.15f, 1.0f, 40.0f / 30.0f})
        {
            frames.push_back(DrawClip("kangaroo_cannon_fire_anim", "kangaroo_cannon", 0.0f, t, shot));
        }
        strip("strip_cannon", frames);
    }
}

// The tops of the largest board at the start of a match, drawn as the game draws them (the day's look
// at noon, dusk and midnight with the post effect, from the default camera at 1280 × 720), keep their
// owners' colours. By day each owner's tops show its colour within a CIEDE2000 difference of 10, and
// at every hour the four faction colours and the neutral land stay at least 20 apart in normal
// vision and under simulated protanopia, deuteranopia and tritanopia. Whole tops only: a cracked one
// is darker.
TEST_F(ModelPictures, RenderedTileTopsKeepTheirOwnersColoursByDayAndNight)
{
    SKIP_WITHOUT_DISPLAY();
    Open(kBoardWidth, kBoardHeight);
    SourceNode root;
    SourceError error;
    ModelParameters parameters;
    ASSERT_TRUE(ReadJsonSource(kParameters, root, error)) << error.Describe();
    ASSERT_TRUE(ReadModelParameters(kParameters, root, parameters, error)) << error.Describe();
    // The factions' colours, then the neutral land's.
    const std::vector<uint32_t> palette = GetBoardColours(parameters);
    ASSERT_EQ(palette.size(), 5u);
    const std::vector<BoardState> boards = ReadWatchedBoards(RunSim("--level 35 --ai 0,0,0,0 --max-turns 1"));
    ASSERT_FALSE(boards.empty());
    const char* visions[] = {"normal", "protanopia", "deuteranopia", "tritanopia"};
    const char* owners[] = {"kangaroo", "empire", "pirates", "cartel", "neutral"};
    struct Hour
    {
        const char* name;
        float time;
    };
    for (const Hour hour : {Hour{"noon", kNoon}, Hour{"dusk", kDusk}, Hour{"midnight", kMidnight}})
    {
        SCOPED_TRACE(hour.name);
        const bool night = hour.time != kNoon;
        NewStageAt(hour.time, true);
        DefaultCamera();
        std::vector<PlacedMesh> meshes;
        BuildBoard(TilesOnly(boards.front()), &meshes);
        const Picture frame = DrawWithPostEffect();
        frame.Write(std::string("tile_tops_") + hour.name);
        // Each owner's tops, channel by channel; the median stands for the owner.
        std::array<std::array<std::vector<int>, 3>, 5> seen;
        for (std::size_t i = 0; i < meshes.size(); ++i)
        {
            const PlacedMesh& tile = meshes[i];
            if (tile.layers < 2 || (i > 0 && meshes[i - 1].centre.x == tile.centre.x && meshes[i - 1].centre.z == tile.centre.z))
            {
                continue;
            }
            float x = 0.0f;
            float y = 0.0f;
            ASSERT_TRUE(Project(tile.centre, x, y));
            ASSERT_TRUE(x >= 0.0f && x < kBoardWidth && y >= 0.0f && y < kBoardHeight);
            const uint8_t* pixel = frame.At(static_cast<int>(x), static_cast<int>(y));
            const std::size_t owner = tile.owner >= 0 && tile.owner < 4 ? static_cast<std::size_t>(tile.owner) : 4u;
            for (int c = 0; c < 3; ++c)
            {
                seen[owner][c].push_back(pixel[c]);
            }
        }
        std::array<Rgb, 5> shown;
        for (std::size_t owner = 0; owner < 5; ++owner)
        {
            ASSERT_FALSE(seen[owner][0].empty()) << owners[owner] << " owns no whole tile";
            double channels[3];
            for (int c = 0; c < 3; ++c)
            {
                std::vector<int>& values = seen[owner][c];
                std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
                channels[c] = values[values.size() / 2] / 255.0;
            }
            shown[owner] = Rgb{channels[0], channels[1], channels[2]};
            const double drift = Ciede2000(LabFromRgb(shown[owner]), LabFromRgb(RgbFromHex(palette[owner])));
            std::printf("%s %s: %.0f %.0f %.0f, %.1f from its colour\n", hour.name, owners[owner],
                        channels[0] * 255, channels[1] * 255, channels[2] * 255, drift);
            if (!night)
            {
                EXPECT_LE(drift, 10.0) << owners[owner];
            }
        }
        for (int vision = 0; vision < 4; ++vision)
        {
            double closest = 1000.0;
            for (std::size_t i = 0; i < 5; ++i)
            {
                for (std::size_t j = i + 1; j < 5; ++j)
                {
                    const Lab a = LabFromRgb(SimulateVision(shown[i], static_cast<Vision>(vision)));
                    const Lab b = LabFromRgb(SimulateVision(shown[j], static_cast<Vision>(vision)));
                    const double difference = Ciede2000(a, b);
                    closest = std::min(closest, difference);
                    EXPECT_GE(difference, 20.0) << visions[vision] << ": " << owners[i] << " and " << owners[j];
                }
            }
            std::printf("%s %s: closest pair %.1f apart\n", hour.name, visions[vision], closest);
        }
    }
}
