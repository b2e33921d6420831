#pragma once
// Movies for the tests: built in memory from Lua source and served by a file opener that knows
// only them, with a log and an fscommand handler that record what they get.

#include "Movie/GFxLoader.h"
#include "Movie/GFxMovieView.h"
#include "Movie/MovieFile.h"
#include "Movie/ScriptHost.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace MovieTest
{
class MemoryOpener : public GFxFileOpener
{
public:
    bool ReadFile(const char* path, size_t maxSize, std::vector<uint8_t>& bytes) override
    {
        auto found = files.find(path);
        if (found == files.end() || found->second.size() > maxSize)
        {
            return false;
        }
        bytes = found->second;
        return true;
    }

    std::map<std::string, std::vector<uint8_t>> files;
};

class RecordingLog : public GFxLog
{
public:
    void LogMessage(const char* line) override { lines.emplace_back(line); }

    std::vector<std::string> lines;
};

class RecordingHandler : public GFxFSCommandHandler
{
public:
    void Callback(GFxMovieView* movie, const char* command, const char* argument) override
    {
        commands.push_back(std::string(command) + " " + argument);
        if (onCommand)
        {
            onCommand(*movie, command, argument);
        }
    }

    std::vector<std::string> commands;
    std::function<void(GFxMovieView&, const std::string&, const std::string&)> onCommand;
};

inline MovieAsset Rectangle(const char* name, float x, float y, float width, float height, uint8_t alpha)
{
    MovieAsset asset;
    asset.name = name;
    asset.rectangle = {x, y, width, height, 200, 200, 200, alpha};
    return asset;
}

inline MovieData Movie(const std::string& script, uint32_t frames = 1, std::vector<MovieAsset> assets = {})
{
    MovieData data;
    data.stageWidth = 1280;
    data.stageHeight = 720;
    data.frameRate = 30.0f;
    data.frameCount = frames;
    data.script = script;
    data.assets = std::move(assets);
    return data;
}

// A clock for script deadlines that moves only when told: every reading adds step seconds.
struct TestClock
{
    std::function<double()> Reader()
    {
        return [state = state]()
        {
            state->now += state->step;
            return state->now;
        };
    }

    struct State
    {
        double now = 0.0;
        double step = 0.0;
    };
    std::shared_ptr<State> state = std::make_shared<State>();
};

// A loader whose opener serves the movies added to it, and whose log records every line. Its
// scripts' deadline is on a clock that stands still unless a test moves it, so that limits are
// met by the budget alone, whatever the machine's speed.
struct Kit
{
    Kit()
    {
        loader.SetState(GFxState_FileOpener, opener);
        loader.SetState(GFxState_Log, log);
        loader.SetState(GFxState_ScriptDeadline,
                        SharedPtr<GFxState>(new GFxScriptDeadline(kMovieScriptDeadline, clock.Reader())));
    }

    void Add(const std::string& path, const MovieData& data) { opener->files[path] = WriteMovieFile(data); }

    SharedPtr<GFxMovieView> View(const MovieData& data, const std::string& path = "test.gfx")
    {
        Add(path, data);
        SharedPtr<GFxMovieDef> definition = loader.CreateMovie(path.c_str(), 32);
        if (!definition)
        {
            return SharedPtr<GFxMovieView>();
        }
        SharedPtr<GFxMovieView> view = definition->CreateInstance(true);
        view->SetState(GFxState_FSCommandHandler, handler);
        return view;
    }

    TestClock clock;
    GFxLoader loader;
    SharedPtr<MemoryOpener> opener{new MemoryOpener()};
    SharedPtr<RecordingLog> log{new RecordingLog()};
    SharedPtr<RecordingHandler> handler{new RecordingHandler()};
};

inline double Number(GFxMovieView& view, const char* path)
{
    GFxValue value;
    view.GetVariable(&value, path);
    return value.GetType() == GFxValue::VT_Number ? value.GetNumber() : -12345.0;
}

inline std::string Text(GFxMovieView& view, const char* path)
{
    GFxValue value;
    view.GetVariable(&value, path);
    return value.GetType() == GFxValue::VT_String ? std::string(value.GetString(), value.GetStringSize())
                                                  : "<not a string>";
}
} // namespace MovieTest
