#pragma once
// The intro's pictures: a level of the root package drawn by the game's own level scene, scene
// renderer, particles and post effect on an OpenGL window, with the camera and the day on the
// intro's script. Every clock of the process steps by exactly one frame a picture and the scene's
// random stream starts from a fixed seed, so the same package gives the same pictures.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct IntroSceneSettings
{
    std::string package;
    uint32_t width = 1280;
    uint32_t height = 720;
    uint32_t framesPerSecond = 30;
    // A four-player level, so every faction's colour is on the board.
    int32_t level = 24;
};

class IntroScene
{
public:
    IntroScene();
    ~IntroScene();
    IntroScene(const IntroScene&) = delete;
    IntroScene& operator=(const IntroScene&) = delete;

    // Opens the window, loads the package and lays out the board; false with a reason.
    bool Open(const IntroSceneSettings& settings, std::string& error);
    // The next frame's picture (frames are drawn in order, from 0), RGBA, row 0 at the top.
    bool DrawNextFrame(std::vector<uint8_t>& rgba);

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};
