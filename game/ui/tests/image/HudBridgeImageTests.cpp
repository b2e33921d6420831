// The bridge over the real HUD movie: a four-player match on a board of 121 tiles, built by
// InitialiseHud and one UpdateHud, drawn by the interface system's renderer at the start of a local
// turn, then compared with goldens.
#include "GoldenImage.h"

#include "Core/Colour.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "model/Board.h"
#include "model/MatchController.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Tile.h"
#include "model/tests/GamePropertiesFixture.h"
#include "ui/UiSystem.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace
{
constexpr uint32_t kColumns = 11;
constexpr uint32_t kRows = 11;

class ImageController : public MatchController
{
public:
    ImageController() : MatchController(MatchSetupRecord{kGameModeLocal, 0, 0.0f}) {}
    TimeLimit GetTimeLimit() const override { return kTimeLimit60; }
};

// The tiles of an offset hex grid spread over the middle of the screen.
class GridScene final : public HudScene
{
public:
    Vector3 GetTileWorldPosition(const Tile& tile) const override
    {
        const uint32_t row = tile.GetIndex() / kColumns;
        const uint32_t column = tile.GetIndex() % kColumns;
        return Vector3(static_cast<float>(column) + ((row & 1u) != 0 ? 0.5f : 0.0f), static_cast<float>(row), 0.0f);
    }
    void ProjectToNormalisedScreen(const Vector3& point, float& x, float& y) const override
    {
        x = 0.3f + point.x * 0.04f;
        y = 0.2f + point.y * 0.06f;
    }
    void RestartDelayedHudValue() override {}
};

void DrawLocalTurn(int width, int height, const char* golden)
{
    // The movie files are found as the game finds them, from its data folder.
    const std::string data = std::string(VELLMOOR_BINARY_DIR) + "/data";
    ASSERT_EQ(chdir(data.c_str()), 0);
    RenderDevice* device = CreateImageTestDevice(width, height);
    ASSERT_NE(device, nullptr);
    {
        ScopedGameProperties properties;
        properties.SetTurnIncome({0, 4, 60, 6});
        properties.tile.m_soldierInfoOffset = Vector3(0.0f, -0.3f, 0.0f);
        properties.tile.m_cannonInfoOffset = Vector3(0.0f, 0.3f, 0.0f);
        UiSystemGl ui(*device);
        ASSERT_TRUE(ui.Initialise(device));
        // No string tables: literal texts show, labels read empty.
        ui.SetLocalisedText(LocalisedText());
        ui.LoadHudMovie();
        ASSERT_TRUE(ui.IsHudMovieLoaded());

        ImageController controller;
        auto* session = new MatchSession(&controller, 4);
        const char16_t* names[] = {u"Ada", u"Computer 1", u"Computer 2", u"Computer 3"};
        for (uint32_t i = 0; i < 4; ++i)
        {
            Player* player = session->AddPlayer(i, WideString(names[i]), static_cast<Faction>(i),
                                                i == 0 ? kPlayerLocalHuman : kPlayerComputer, i == 0, i == 0, 0);
            player->SetCredits(12 + 9 * i);
            player->SetNumTaxis(i % 3);
        }
        auto* board = new Board(kColumns, kRows, nullptr);
        const uint32_t corners[] = {0, kColumns - 1, kColumns * (kRows - 1), kColumns * kRows - 1};
        for (uint32_t t = 0; t < board->GetNumTiles(); ++t)
        {
            board->GetTile(t)->SetState(kTileStanding);
            board->GetTile(t)->SetNumLayers(2);
        }
        for (uint32_t i = 0; i < 4; ++i)
        {
            Tile& tile = *board->GetTile(corners[i]);
            tile.SetOwner(static_cast<int32_t>(i));
            tile.SetNumTotalSoldiers(3 + i);
            tile.SetNumActiveSoldiers(3 + i);
        }
        board->GetTile(corners[0])->AddCannon();
        board->GetTile(corners[0])->SetNumTotalShells(2);
        board->GetTile(corners[0])->SetNumActiveShells(2);
        session->SetBoard(board);
        controller.SetMatchSession(session);

        GridScene scene;
        ui.SetHudScene(&scene);
        ui.InitialiseHud(&controller);
        for (uint32_t i = 0; i < 4; ++i)
        {
            ui.SetTileTotalSoldiers(corners[i], 3 + i);
            ui.SetTileActiveSoldiers(corners[i], 3 + i);
            ui.SetTileInfoVisible(corners[i], true);
        }
        ui.SetCannonInfoVisible(corners[0], true);
        ui.SetTileTotalShells(corners[0], 2);
        ui.SetTileActiveShells(corners[0], 2);
        ui.SetCurrentPlayer(0);
        ui.UpdateHud(&controller);

        BackBufferTarget& back = device->GetBackBufferTarget();
        back.SetViewportRect({0, 0, width, height});
        back.Bind(*device);
        device->Clear(Colour(0.30f, 0.52f, 0.62f, 1.0f), 3);
        StateBlock* block = device->CaptureStateBlock();
        ui.UpdateHudMovie(nullptr, 0.0f);
        device->ApplyStateBlock(block);
        device->ReleaseStateBlock(block);
        EXPECT_TRUE(MatchesGolden(golden, ReadBackFrame(*device, width, height), width, height)) << golden;
        ui.SetHudScene(nullptr);
    }
    device->ReleaseResourceManagers();
    delete device;
    SDL_Quit();
}

TEST(HudBridgeImage, LocalTurnStartWide)
{
    SKIP_WITHOUT_DISPLAY();
    DrawLocalTurn(1280, 720, "hud_bridge_local_turn_16x9");
}

TEST(HudBridgeImage, LocalTurnStartSquare)
{
    SKIP_WITHOUT_DISPLAY();
    DrawLocalTurn(960, 720, "hud_bridge_local_turn_4x3");
}
} // namespace
