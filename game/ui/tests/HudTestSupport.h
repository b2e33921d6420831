/*
 * Calls on the view are turned into text and appended to one shared log, so a test can compare
 * both their content and their order. A test system hands out such a view when asked for a HUD and
 * keeps a plain pointer to it, through which the test reads the log. Answers that a function
 * should return must be put in the result map before the code under test invokes it. Draining the
 * log between steps separates the calls of one step from those of the next.
 */
#pragma once
// A HUD bridge that runs without a renderer, over a view double that writes every call it takes as
// one line of text: `Function(1, true, "text")`, `path = value`, `array[] = {1, 2}`.

#include "Core/WideString.h"
#include "ui/HudView.h"
#include "ui/UiSystem.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

class RecordingHudView final : public HudView
{
public:
    static std::string Describe(const GFxValue& value)
    {
        switch (value.GetType())
        {
        case GFxValue::VT_Undefined:
            return "undefined";
        case GFxValue::VT_Boolean:
            return value.GetBool() ? "true" : "false";
        case GFxValue::VT_Number:
        {
            // Positions go as floats: two decimals, trailing zeros dropped.
            char text[64];
            std::snprintf(text, sizeof(text), "%.2f", value.GetNumber());
            std::string out = text;
            // The format always leaves two decimals, so trimming stops at the point at the latest
            // and 100 keeps its own zeros: "100.00" becomes "100.", then "100", while "1.50"
            // becomes "1.5".
            out.erase(out.find_last_not_of('0') + 1);
            if (out.back() == '.')
            {
                out.pop_back();
            }
            // A tiny negative such as -0.001 rounds to "-0.00" and is trimmed to "-0"; it is
            // logged as plain zero.
            return out == "-0" ? "0" : out;
        }
        case GFxValue::VT_String:
            return "\"" + std::string(value.GetString()) + "\"";
        // The u prefix keeps wide strings distinguishable from narrow ones in the log.
        case GFxValue::VT_StringW:
            return "u\"" + std::string(WideToUtf8(WideString(value.GetStringW())).Text()) + "\"";
        }
        return "?";
    }

    bool Invoke(const char* path, GFxValue* result, const GFxValue* args, unsigned count) override
    {
        std::string line = std::string(path) + "(";
        for (unsigned i = 0; i < count; ++i)
        {
            line += (i > 0 ? ", " : "") + Describe(args[i]);
        }
        calls.push_back(line + ")");
        // A path with no prepared answer leaves the result slot untouched, yet the call still
        // reports success.
        auto answer = results.find(path);
        if (result != nullptr && answer != results.end())
        {
            *result = answer->second;
        }
        return true;
    }
    bool SetVariable(const char* path, const GFxValue& value) override
    {
        calls.push_back(std::string(path) + " = " + Describe(value));
        return true;
    }
    bool SetVariableArray(GFxMovieView::SetArrayType type, const char* path, const void* data,
                          unsigned count) override
    {
        std::string line = std::string(path) + "[] = {";
        for (unsigned i = 0; i < count; ++i)
        {
            // Elements are read as int32_t for SA_Int and as float for any other type, so data
            // must match.
            const GFxValue value = type == GFxMovieView::SA_Int
                                       ? GFxValue(static_cast<const int32_t*>(data)[i])
                                       : GFxValue(static_cast<double>(static_cast<const float*>(data)[i]));
            line += (i > 0 ? ", " : "") + Describe(value);
        }
        calls.push_back(line + "}");
        return true;
    }
    GRectF GetVisibleFrameRect() const override { return frame; }
    // The marker shows which calls came before the step; the elapsed time is not logged.
    void Advance(float) override { calls.push_back("<advance>"); }
    void Display() override {}
    GFxMovieView* GetMovie() const override { return nullptr; }

    // The calls that start with the prefix, in order.
    std::vector<std::string> Matching(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& call : calls)
        {
            if (call.compare(0, prefix.size(), prefix) == 0)
            {
                out.push_back(call);
            }
        }
        return out;
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        // Swapping empties the log, so the next call returns only what was recorded since.
        out.swap(calls);
        return out;
    }

    std::vector<std::string> calls;
    // What a function hands back in its result slot.
    std::map<std::string, GFxValue> results;
    GRectF frame{0.0f, 0.0f, 1280.0f, 720.0f};
};

// Ready without a renderer; every HUD it builds is a recording view (the latest is `view`).
class TestUiSystem : public UiSystem
{
public:
    TestUiSystem() { MarkReady(); }
    using UiSystem::ResetHudCaches;

    RecordingHudView* view = nullptr;
    int backBufferWidth = 1280;
    int backBufferHeight = 720;

protected:
    std::unique_ptr<HudView> CreateHudView() override
    {
        auto made = std::make_unique<RecordingHudView>();
        // The pointer is taken before ownership passes to the caller, and is valid only as long as
        // that view lives.
        view = made.get();
        return made;
    }
    void GetBackBufferSize(int& width, int& height) const override
    {
        width = backBufferWidth;
        height = backBufferHeight;
    }
};
