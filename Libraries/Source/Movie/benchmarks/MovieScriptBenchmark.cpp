// Script calls of a running movie: Invoke of a nine-argument function, and the Lua heap of a
// movie the size of the menu movie (every screen a frame with its panels, buttons and texts).
#include "Movie/GFxLoader.h"
#include "Movie/GFxMovieView.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
// Hands out the same bytes whatever path is asked for, so the movie's file name in MakeView need
// not exist on disk.
class MemoryOpener : public GFxFileOpener
{
public:
    explicit MemoryOpener(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    bool ReadFile(const char*, size_t, std::vector<uint8_t>& bytes) override
    {
        bytes = m_bytes;
        return true;
    }

private:
    std::vector<uint8_t> m_bytes;
};

// Builds a movie with one frame per screen. Each screen is a panel symbol holding the given number
// of buttons, with a text beside each, so 22 screens of 12 make 264 buttons.
MovieData MakeMovie(int screens, int buttonsPerScreen)
{
    MovieData data;
    data.stageWidth = 1280;
    data.stageHeight = 720;
    data.frameRate = 30.0f;
    data.frameCount = static_cast<uint32_t>(screens);
    MovieAsset face;
    face.name = "face";
    face.rectangle = {0, 0, 200, 40, 40, 40, 40, 220};
    data.assets.push_back(face);

    // UpdatePlayerPanel looks for a child named "panel" plus the index. The root built below has
    // no such child, so the function fills a new table on each call.
    std::string script = R"lua(
movie.symbol("Button", { frames = 3, playing = false, button = true, shapes = { "face" },
    labels = { NotSet = 1, Set = 2, Unavailable = 3 },
    children = { { name = "txt", text = "Button_Label" }, { name = "highlight", symbol = "Highlight" } } })
movie.symbol("Highlight", { frames = 7, playing = false, shapes = { "face" } })
function UpdatePlayerPanel(index, credits, carriers, active, soldiers, shells, title, name, visible)
    local panel = _root["panel" .. index]
    panel = panel or {}
    panel.credits = credits
    panel.carriers = carriers
    panel.active = active
    panel.soldiers = soldiers
    panel.shells = shells
    panel.title = title
    panel.name = name
    panel.visible = visible
    return credits + carriers
end
)lua";
    std::string children;
    std::string labels;
    for (int screen = 1; screen <= screens; ++screen)
    {
        // Label and frame number agree, so "Screen3" leads to frame 3. Lua accepts the comma left
        // after the last entry.
        labels += "Screen" + std::to_string(screen) + " = " + std::to_string(screen) + ", ";
        std::string panel = "movie.symbol(\"Panel" + std::to_string(screen) + "\", { children = {";
        for (int button = 0; button < buttonsPerScreen; ++button)
        {
            panel += "{ name = \"btn" + std::to_string(button) + "\", symbol = \"Button\", y = " +
                     std::to_string(button * 44) + " }, { name = \"txt" + std::to_string(button) +
                     "\", text = \"Desc_Text\" }, ";
        }
        panel += "} })\n";
        script += panel;
        // Every screen gets a function that builds a table of 20 strings and returns it, so
        // entering a screen also allocates in the script.
        script += "function Screen" + std::to_string(screen) +
                  "Enter(self) local t = {} for i = 1, 20 do t[i] = 'Label_' .. i end return t end\n";
        // Equal from and to values place each panel on its own frame alone, under a name the heap
        // benchmark uses in its paths.
        children += "{ name = \"frmScreen" + std::to_string(screen) + "\", symbol = \"Panel" +
                    std::to_string(screen) + "\", from = " + std::to_string(screen) + ", to = " +
                    std::to_string(screen) + " }, ";
    }
    // The root does not play by itself, so the frame changes only when a benchmark asks for it.
    script += "movie.root({ playing = false, labels = { " + labels + "}, children = { " + children +
              "{ name = \"txtInfo\", text = \"\" } } })\n";
    data.script = script;
    return data;
}

// Writes the movie to bytes and loads it back through a loader of its own. A call inside a timed
// loop therefore measures the writing and loading as well as the new instance.
SharedPtr<GFxMovieView> MakeView(const MovieData& data)
{
    GFxLoader loader;
    loader.SetState(GFxState_FileOpener, SharedPtr<GFxState>(new MemoryOpener(WriteMovieFile(data))));
    SharedPtr<GFxMovieDef> definition = loader.CreateMovie("bench.gfx", 32);
    return definition->CreateInstance(true);
}

void InvokeNineArguments(benchmark::State& state)
{
    SharedPtr<GFxMovieView> view = MakeView(MakeMovie(22, 12));
    // In the order of UpdatePlayerPanel's parameters, from index to visible. The call returns
    // credits + carriers, here 2500 + 1 = 2501.
    const GFxValue args[] = {GFxValue(1),    GFxValue(2500), GFxValue(1),         GFxValue(true),
                             GFxValue(40),   GFxValue(3),    GFxValue("Title_3"), GFxValue(u"Player"),
                             GFxValue(true)};
    GFxValue result;
    for (auto _ : state)
    {
        view->Invoke("_root.UpdatePlayerPanel", &result, args, 9);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(InvokeNineArguments);

// The same call as InvokeNineArguments, but with the arguments described by a format string, so
// the difference between the two is the cost of that route. The flags go as integers, and %ls
// takes UTF-16 text.
void InvokeNineArgumentsByFormat(benchmark::State& state)
{
    SharedPtr<GFxMovieView> view = MakeView(MakeMovie(22, 12));
    GFxValue result;
    for (auto _ : state)
    {
        view->Invoke("_root.UpdatePlayerPanel", &result, "%d %d %d %d %d %d %s %ls %d", 1, 2500, 1, 1, 40, 3,
                     "Title_3", u"Player", 1);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(InvokeNineArgumentsByFormat);

// The largest heap while visiting every screen once, as the menus do over a session.
void LargestMovieHeap(benchmark::State& state)
{
    // The movie data is made once, but each iteration loads a new view, so every visit starts from
    // a fresh heap.
    const MovieData data = MakeMovie(22, 12);
    size_t heap = 0;
    for (auto _ : state)
    {
        SharedPtr<GFxMovieView> view = MakeView(data);
        // The 22 here and the 12 below must match the arguments to MakeMovie, or the paths would
        // name screens and buttons that do not exist.
        for (int screen = 1; screen <= 22; ++screen)
        {
            const std::string label = "Screen" + std::to_string(screen);
            // The frame must change before the paths below are used, since frmScreen3, for
            // example, is placed only on frame 3.
            view->GotoLabeledFrame(label.c_str());
            view->Advance(0.0f, 0);
            view->Invoke(("_root." + label + "Enter").c_str(), nullptr, nullptr, 0);
            for (int button = 0; button < 12; ++button)
            {
                const std::string path = "frmScreen" + std::to_string(screen) + ".btn" + std::to_string(button);
                view->SetVariable((path + "._visible").c_str(), GFxValue(true));
                view->SetVariable((path + ".txt.text").c_str(), GFxValue("Button_Other"));
            }
            // Sampled after every screen, because a collection can make the heap smaller again by
            // the end.
            heap = std::max(heap, view->GetScriptMemory());
        }
    }
    state.counters["lua_heap_bytes"] = static_cast<double>(heap);
    state.counters["script_bytes"] = static_cast<double>(data.script.size());
}
BENCHMARK(LargestMovieHeap)->Iterations(3);

// A file made to be slow to load: many assets, symbols, labels and children, each looked up by
// name. Time should grow with the count, not its square.
MovieData MakeManyNames(int count)
{
    // Only the stage settings are kept from this small movie; its assets and script are replaced
    // below.
    MovieData data = MakeMovie(1, 1);
    data.assets.clear();
    std::string script = "local children, labels = {}, {}\n";
    for (int index = 0; index < count; ++index)
    {
        MovieAsset asset;
        asset.name = "asset" + std::to_string(index);
        asset.rectangle = {0, 0, 10, 10, 1, 2, 3, 255};
        data.assets.push_back(asset);
    }
    // The script's loop covers 0 to count - 1, the same range as the asset names above, so symbol
    // S5 finds asset5. Find then looks up every child by name and returns how many it reached.
    script += "for i = 0, " + std::to_string(count - 1) +
              " do\n"
              "  movie.symbol('S' .. i, { shapes = { 'asset' .. i }, labels = { ['L' .. i] = 1 } })\n"
              "  children[#children + 1] = { name = 'c' .. i, symbol = 'S' .. i }\n"
              "end\n"
              "movie.root({ playing = false, children = children })\n"
              "function Find(n) local found = 0 for i = 0, n - 1 do if _root['c' .. i] then found = found + 1 end end "
              "return found end\n";
    data.script = script;
    return data;
}

// Times the whole path for each count: writing the file, loading it, making the view and finding
// every child.
void LoadManyNames(benchmark::State& state)
{
    const MovieData data = MakeManyNames(static_cast<int>(state.range(0)));
    GFxValue found;
    for (auto _ : state)
    {
        SharedPtr<GFxMovieView> view = MakeView(data);
        view->Invoke("Find", &found, "%d", static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(found);
    }
    // Equals the benchmark's argument when every child was made and found, so a movie that loaded
    // only in part shows up in the results.
    state.counters["clips_found"] = found.GetNumber();
}
// Each count is four times the one before: linear loading takes about four times as long at each
// step, quadratic loading about sixteen.
BENCHMARK(LoadManyNames)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
