#pragma once
// A running movie: its display list of clips and timelines, its script (each view runs its own,
// sandboxed), its states, and the pointer events that drive its button clips.

#include "Movie/GFxState.h"
#include "Movie/GFxValue.h"
#include "Movie/MovieClip.h"

#include "Core/SharedPtr.h"
#include "Core/WeakPtr.h"

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class ScriptHost;

struct GViewport
{
    int bufferWidth = 0;
    int bufferHeight = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int scissorLeft = 0;
    int scissorTop = 0;
    int scissorWidth = 0;
    int scissorHeight = 0;
    float scale = 1.0f;
    float aspectRatio = 1.0f;
    uint32_t flags = 0;
};

struct GRectF
{
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

enum GFxEventType : int
{
    GFxEvent_MouseMove = 1,
    GFxEvent_MouseDown = 2,
    GFxEvent_MouseUp = 3,
};

// Pointer position in viewport pixels.
struct GFxMouseEvent
{
    GFxEventType type = GFxEvent_MouseMove;
    uint32_t button = 0;
    float x = 0.0f;
    float y = 0.0f;
};

enum GFxHitTestType : int
{
    // The point lies on content that is shown and not fully transparent.
    HitTest_ShapesNoInvisible = 2,
};

class GFxMovieView
{
public:
    enum SetArrayType : int
    {
        SA_Int = 0,
        SA_Double = 1,
        SA_Float = 2,
    };

    GFxMovieView(const std::string& name, const SharedPtr<const MovieData>& data,
                 const SharedPtr<GFxStateBag>& definitionStates);
    ~GFxMovieView();
    GFxMovieView(const GFxMovieView&) = delete;
    GFxMovieView& operator=(const GFxMovieView&) = delete;

    void SetState(GFxStateKind kind, const SharedPtr<GFxState>& state) { m_states->SetState(kind, state); }
    GFxState* GetState(GFxStateKind kind) const { return m_states->GetState(kind); }

    // Sends the root timeline to the labelled frame and stops it there, making the frame's clips at
    // once (its frame scripts run in the next Advance); false for an unknown label.
    bool GotoLabeledFrame(const char* label, int offset = 0);
    uint32_t GetCurrentFrame() const;
    uint32_t GetFrameCount() const;

    // Paths: "_root.a.b.name" or "a.b.name"; "_visible", "text", "_x", "_y", "_name",
    // "_currentframe" and "_totalframes" are clip properties.
    bool IsAvailable(const char* path);
    bool SetVariable(const char* path, const GFxValue& value, int mode = 1);
    bool GetVariable(GFxValue* value, const char* path);
    // data[i] becomes element index + i + 1 of the script array at path (made when missing).
    bool SetVariableArray(SetArrayType type, const char* path, unsigned index, const void* data,
                          unsigned count, int mode = 0);
    // Runs the function at once. True when it ran; its result then replaces *result (if any).
    bool Invoke(const char* path, GFxValue* result, const GFxValue* args, unsigned count);
    // Each % conversion of the format takes one argument (d i u: integers, f g e: doubles,
    // s: narrow text, ls: wide text); whatever stands between conversions is ignored.
    bool Invoke(const char* path, GFxValue* result, const char* format, ...);
    bool InvokeArgs(const char* path, GFxValue* result, const char* format, va_list arguments);

    void SetViewport(const GViewport& viewport) { m_viewport = viewport; }
    const GViewport& GetViewport() const { return m_viewport; }
    // The part of movie space the viewport shows (the whole stage, scaled to fit, plus the
    // margins the viewport's shape adds).
    GRectF GetVisibleFrameRect() const;

    // Moves playing timelines on at the frame rate; then builds the clips of every changed frame
    // and runs its frame scripts. Advance(0) only does the latter: a frame chosen by a clip
    // method gets its clips here.
    void Advance(float seconds, uint32_t frameCatchUp = 0);
    // Draws the view with the renderer of the render configuration found among its states; without
    // one nothing is drawn.
    void Display();
    void SetBackgroundAlpha(float alpha) { m_backgroundAlpha = alpha; }
    float GetBackgroundAlpha() const { return m_backgroundAlpha; }

    void HandleEvent(const GFxMouseEvent& event);
    bool HitTest(float x, float y, int kind = HitTest_ShapesNoInvisible);
    // The middle of a shown clip's drawn shapes (its own, else its first child's that has some), in
    // viewport pixels; false for a clip that is missing, hidden or has nothing drawn. A name without
    // a dot that is no child of the root is looked for at any depth: the first such clip shown.
    bool FindClipPoint(const char* path, float& x, float& y) const;
    // Whether the movie has the clip by path, or by name at any depth, shown or not.
    bool HasClip(const char* path) const;

    void SetUserData(void* data) { m_userData = data; }
    void* GetUserData() const { return m_userData; }

    const std::string& GetName() const { return m_name; }
    const MovieData& GetMovieData() const { return *m_data; }
    const SharedPtr<const MovieData>& GetSharedMovieData() const { return m_data; }
    const MovieClip& GetRootClip() const { return *m_root; }
    // A clip by path ("_root.a.b" or "a.b"), or null.
    const MovieClip* FindClip(const char* path) const;
    // Bytes the script engine holds for this view.
    size_t GetScriptMemory() const;

private:
    friend class ScriptHost;
    friend struct ScriptViewAccess;
    friend class GFxMovieDef;

    // Held by every call that may reach scripts or the command handler: a handler may drop the
    // last reference to the view, which then goes only when the outermost call returns.
    SharedPtr<GFxMovieView> KeepAlive() const { return m_self.Lock(); }
    // The caller dropped the view during this call (only the keep-alive holds it).
    static bool IsReleased(const SharedPtr<GFxMovieView>& keep);

    // Null when the clip does not fit under the movie's memory cap.
    std::unique_ptr<MovieClip> MakeClip(MovieClip& parent, int placementIndex);
    // The view's new symbol of that name, or null when the name is taken (its memory is counted
    // by the caller).
    ClipSymbol* AddSymbol(std::string_view name);
    void DestroyChildren(MovieClip& clip);
    void ForgetClip(MovieClip& clip);
    void GotoFrame(MovieClip& clip, uint32_t frame, bool play);
    // False, with the text unchanged, when it does not fit under the movie's memory cap.
    bool SetText(MovieClip& clip, std::string_view text);
    void StepTimelines();
    // Builds changed frames and runs their scripts; stops once the view is released.
    void Settle(const SharedPtr<GFxMovieView>& keep);
    void BuildFrames(MovieClip& clip, std::vector<std::pair<uint32_t, int>>& scripts, bool& changed);
    void ResolvePlacements();
    MovieClip* FindClipById(uint32_t id) const;
    void ToStage(float x, float y, float& stageX, float& stageY) const;
    MovieClip* ContentAt(MovieClip& clip, float x, float y);
    MovieClip* ButtonAt(float x, float y);
    void FireButton(std::vector<std::pair<const char*, std::string>>& commands, const char* command,
                    uint32_t id) const;
    void FireCommand(const char* command, const char* argument);
    void Log(const std::string& where, const std::string& message) const;

    WeakPtr<GFxMovieView> m_self;
    std::string m_name;
    SharedPtr<const MovieData> m_data;
    SharedPtr<GFxStateBag> m_states;
    std::vector<std::unique_ptr<ClipSymbol>> m_symbols;
    MovieNameMap<ClipSymbol*> m_symbolIndex;
    ClipSymbol m_rootSymbol;
    std::unique_ptr<MovieClip> m_root;
    std::unordered_map<uint32_t, MovieClip*> m_clips;
    uint32_t m_nextId = 1;
    // Frame scripts of frames built outside Advance: clip id and script.
    std::vector<std::pair<uint32_t, int>> m_pendingScripts;
    bool m_clipLimitReported = false;
    std::unique_ptr<ScriptHost> m_script;

    GViewport m_viewport;
    float m_backgroundAlpha = 1.0f;
    void* m_userData = nullptr;
    double m_pendingTime = 0.0;

    uint32_t m_hovered = 0;
    uint32_t m_pressed = 0;
};
