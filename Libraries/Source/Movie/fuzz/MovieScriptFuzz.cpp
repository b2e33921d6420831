// A movie file's script is outside input too: whatever it defines or does, the view must refuse
// it cleanly and keep answering. The input is the script of a movie with two shape assets; the
// view is then driven through every kind of call.
#include "Movie/GFxLoader.h"
#include "Movie/GFxMovieView.h"

#include <cstdlib>
#include <string>

namespace
{
class Opener : public GFxFileOpener
{
public:
    bool ReadFile(const char*, size_t, std::vector<uint8_t>& out) override
    {
        out = bytes;
        return true;
    }
    std::vector<uint8_t> bytes;
};

class QuietLog : public GFxLog
{
public:
    void LogMessage(const char*) override {}
};

class Handler : public GFxFSCommandHandler
{
public:
    void Callback(GFxMovieView* movie, const char*, const char*) override
    {
        // Re-entering the view from inside a command, as the interface code does.
        if (++calls < 4)
        {
            movie->Advance(0.0f, 0);
            movie->IsAvailable("btn");
        }
    }
    int calls = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
    {
        return 0;
    }
    MovieData movie;
    movie.stageWidth = 640;
    movie.stageHeight = 480;
    movie.frameRate = 30.0f;
    movie.frameCount = 3;
    movie.script.assign(reinterpret_cast<const char*>(data), size);
    MovieAsset face;
    face.name = "face";
    face.rectangle = {0, 0, 100, 100, 1, 2, 3, 255};
    movie.assets.push_back(face);
    face.name = "glass";
    face.rectangle.alpha = 0;
    movie.assets.push_back(face);

    GFxLoader loader;
    SharedPtr<Opener> opener(new Opener());
    opener->bytes = WriteMovieFile(movie);
    loader.SetState(GFxState_FileOpener, opener);
    loader.SetState(GFxState_Log, SharedPtr<GFxState>(new QuietLog()));
    SharedPtr<GFxMovieDef> definition = loader.CreateMovie("fuzz.gfx", 32);
    if (!definition)
    {
        std::abort();
    }
    SharedPtr<GFxMovieView> view = definition->CreateInstance(true);
    view->SetState(GFxState_FSCommandHandler, SharedPtr<GFxState>(new Handler()));

    const char* const paths[] = {"F", "_root.F", "btn", "btn._visible", "btn.txt.text", "a.b.c", "_root"};
    for (const char* path : paths)
    {
        GFxValue value;
        view->IsAvailable(path);
        view->GetVariable(&value, path);
        view->SetVariable(path, GFxValue(true));
        view->Invoke(path, &value, "%d %s %ls %f", 1, "two", u"three", 4.5);
    }
    const int32_t numbers[] = {1, 2, 3};
    view->SetVariableArray(GFxMovieView::SA_Int, "list", 0, numbers, 3);
    view->GotoLabeledFrame("Main");
    for (int step = 0; step < 4; ++step)
    {
        view->Advance(0.05f, 0);
        GFxMouseEvent event;
        event.type = static_cast<GFxEventType>(1 + step % 3);
        event.x = 50.0f;
        event.y = 50.0f;
        view->HandleEvent(event);
        view->HitTest(50.0f, 50.0f, HitTest_ShapesNoInvisible);
    }
    return 0;
}
