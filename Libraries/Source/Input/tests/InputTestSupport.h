#pragma once

#include "Core/String.h"
#include "Input/GameInput.h"
#include "Input/InputManager.h"
#include "Input/ScriptedInput.h"
#include "Render/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

inline InputScript ParseScript(const std::string& text)
{
    InputScript script;
    std::string error;
    EXPECT_TRUE(ParseInputScript(text.data(), text.size(), "test", script, error)) << error;
    return script;
}

// A window without a display, a scripted source, the input manager over it and the game's front.
class InputRig
{
public:
    explicit InputRig(const std::string& script, uint32_t width = 640, uint32_t height = 480)
        : window(String("input"), 640, 480, 0), source(ParseScript(script), &window)
    {
        CreateInputManager(&window, &source);
        input = std::make_unique<GameInput>(width, height);
    }
    ~InputRig()
    {
        input.reset();
        DestroyInputManager();
    }
    InputRig(const InputRig&) = delete;
    InputRig& operator=(const InputRig&) = delete;

    // The frame's lines take effect, then the frame's input update.
    void Frame()
    {
        source.BeginFrame();
        input->Forward(0.0f);
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            Frame();
        }
    }
    InputManager& Manager() { return *InputManager::Instance(); }

    Window window;
    ScriptedInput source;
    std::unique_ptr<GameInput> input;
};
