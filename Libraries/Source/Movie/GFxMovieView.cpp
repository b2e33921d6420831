/*
 * Runs one instance of a movie: a tree of clips whose frames decide which children exist and which
 * scripts run. GotoFrame only marks a clip as entered; BuildFrames then makes or removes its
 * children and queues its frame script, and Settle runs the queue and repeats until nothing
 * changes. Advance drives this, stepping the playing timelines as time passes. Parents own their
 * clips, while m_clips finds them by id, so queued work can outlive a clip. Clips and texts are
 * charged to the script host's memory cap and given back when they go.
 */
#include "Movie/GFxMovieView.h"

#include "Movie/GFxFont.h"
#include "Movie/MovieRenderer.h"
#include "Movie/ScriptHost.h"

#include <algorithm>
#include <cmath>

namespace
{
// A long stall is not caught up frame by frame.
constexpr uint32_t kMaxFramesPerAdvance = 10;
// Frame scripts that keep changing frames settle after this many rounds within one Advance.
constexpr int kMaxSettleRounds = 8;
// A symbol that places itself, directly or through others, stops growing here.
constexpr int kMaxClipDepth = 64;
// Counted over the whole view, the root included.
constexpr size_t kMaxClipCount = 20000;
// What one entry of a hashed lookup costs, roughly.
constexpr size_t kLookupEntryBytes = 64;

// The root has depth 0, its children 1.
int DepthOf(const MovieClip& clip)
{
    int depth = 0;
    for (const MovieClip* parent = clip.GetParent(); parent != nullptr; parent = parent->GetParent())
    {
        ++depth;
    }
    return depth;
}
} // namespace

GFxMovieView::GFxMovieView(const std::string& name, const SharedPtr<const MovieData>& data,
                           const SharedPtr<GFxStateBag>& definitionStates)
    : m_name(name), m_data(data), m_states(new GFxStateBag(definitionStates))
{
    m_rootSymbol.name = "_root";
    m_rootSymbol.frames = data->frameCount;
    m_root = std::make_unique<MovieClip>(m_nextId++, "_root", nullptr);
    m_root->m_symbol = &m_rootSymbol;
    // The map does not own the clip, so an entry has to be erased before its clip is freed;
    // ForgetClip does that.
    m_clips[m_root->GetId()] = m_root.get();
    m_script = std::make_unique<ScriptHost>(*this);
    // m_self is still empty while the constructor runs, so KeepAlive gives an empty pointer here
    // and IsReleased answers false.
    m_script->Start(data->script);
    // Placements name their symbols, and the names can be looked up only once the symbols are in
    // m_symbolIndex, so linking comes after the script has started.
    ResolvePlacements();
    m_root->m_playing = m_rootSymbol.playing;
}

GFxMovieView::~GFxMovieView()
{
    // ForgetClip returns memory and clips to the script host, so the host has to outlast the whole
    // tree and is destroyed last.
    DestroyChildren(*m_root);
    ForgetClip(*m_root);
    m_script.reset();
}

void GFxMovieView::ResolvePlacements()
{
    auto resolve = [this](ClipSymbol& symbol)
    {
        for (ClipPlacement& placement : symbol.children)
        {
            if (placement.textField)
            {
                continue;
            }
            auto found = m_symbolIndex.find(placement.symbolName);
            if (found != m_symbolIndex.end())
            {
                placement.symbol = found->second;
            }
            // A placement without a symbol name stays unlinked with no log line; an unknown name
            // is logged, and its clip is later made with no symbol, so it has no children or
            // frames of its own to build.
            if (placement.symbol == nullptr && !placement.symbolName.empty())
            {
                Log("movie script", "clip \"" + placement.name + "\" uses the unknown symbol \"" +
                                        placement.symbolName + "\"");
            }
        }
    };
    resolve(m_rootSymbol);
    for (const auto& symbol : m_symbols)
    {
        resolve(*symbol);
    }
}

bool GFxMovieView::IsReleased(const SharedPtr<GFxMovieView>& keep)
{
    // A count of 1 means that the caller's own keep-alive is the last reference. An empty pointer
    // counts as not released.
    return keep && keep.GetSharedCount()->GetUseCount() == 1;
}

uint32_t GFxMovieView::GetCurrentFrame() const
{
    return m_root->m_frame;
}

uint32_t GFxMovieView::GetFrameCount() const
{
    return m_rootSymbol.frames;
}

bool GFxMovieView::GotoLabeledFrame(const char* label, int offset)
{
    const SharedPtr<GFxMovieView> keep = KeepAlive();
    const uint32_t frame = m_rootSymbol.FindLabel(label != nullptr ? label : "");
    // Frames are numbered from 1, so 0 is free to mean that the label was not found.
    if (frame == 0)
    {
        return false;
    }
    // The sum is signed and 64 bits wide so that a negative offset cannot wrap: label frame 3 with
    // offset -5 gives -2, which is clamped to frame 1.
    const int64_t target = static_cast<int64_t>(frame) + offset;
    GotoFrame(*m_root, static_cast<uint32_t>(std::clamp<int64_t>(target, 1, m_rootSymbol.frames)), false);
    // The frame's clips exist at once, so the caller can ask for them; its scripts wait for the
    // next Advance.
    bool changed = false;
    // The flag is not needed here: a queued script is enough to make the next Settle run a round.
    BuildFrames(*m_root, m_pendingScripts, changed);
    return true;
}

void GFxMovieView::GotoFrame(MovieClip& clip, uint32_t frame, bool play)
{
    frame = std::clamp<uint32_t>(frame, 1, clip.GetTotalFrames());
    clip.m_playing = play;
    // Going to the frame the clip is already on changes only whether it plays; its children are
    // not rebuilt and its frame script is not queued again.
    if (frame != clip.m_frame)
    {
        clip.m_frame = frame;
        clip.m_entered = true;
    }
}

// Sets the raw text and the text shown, charging only the difference in size. With no translation,
// "ab" costs 2 bytes plus 2 wide characters, 6 in all; replacing it with "abcd" costs 4 + 8 = 12,
// so 6 more are held. The clip is not touched until the last Hold has succeeded.
bool GFxMovieView::SetText(MovieClip& clip, std::string_view text)
{
    // A text that cannot fit is refused before it is converted.
    if (text.size() > clip.m_text.size() && !m_script->Hold(text.size() - clip.m_text.size()))
    {
        return false;
    }
    // The first Hold was only a trial of the raw text's growth. It is returned in full, because
    // the real charge below also counts the wide text.
    m_script->Unhold(text.size() > clip.m_text.size() ? text.size() - clip.m_text.size() : 0);
    WideString key = Utf8ToWide(text.data(), text.data() + text.size());
    WideString shown;
    GFxTranslator* translator = dynamic_cast<GFxTranslator*>(m_states->GetState(GFxState_Translator));
    // The raw text serves as the translation key and is itself shown when there is no translator
    // or it has no answer.
    if (translator == nullptr || !translator->Translate(shown, key.Text()))
    {
        shown = std::move(key);
    }
    // Texts count against the movie's memory cap like the script's own strings.
    const size_t old = clip.m_text.size() + clip.m_displayText.Length() * sizeof(char16_t);
    const size_t now = text.size() + shown.Length() * sizeof(char16_t);
    if (now > old && !m_script->Hold(now - old))
    {
        return false;
    }
    if (now < old)
    {
        m_script->Unhold(old - now);
    }
    // m_heldBytes already contains the old text's share, so the subtraction cannot go below zero.
    // ForgetClip later returns this total.
    clip.m_heldBytes = clip.m_heldBytes - old + now;
    clip.m_text.assign(text.data(), text.size());
    clip.m_displayText = std::move(shown);
    return true;
}

ClipSymbol* GFxMovieView::AddSymbol(std::string_view name)
{
    if (m_symbolIndex.find(name) != m_symbolIndex.end())
    {
        return nullptr;
    }
    auto [entry, added] = m_symbolIndex.emplace(std::string(name), nullptr);
    // Each symbol is allocated on its own, so the pointers in the index and in placements stay
    // valid when the vector grows.
    m_symbols.push_back(std::make_unique<ClipSymbol>());
    m_symbols.back()->name = entry->first;
    entry->second = m_symbols.back().get();
    return entry->second;
}

// Makes the clip for one placement of the parent's symbol, which must be set, with the index in
// range. The caller puts the result into the parent's children.
std::unique_ptr<MovieClip> GFxMovieView::MakeClip(MovieClip& parent, int placementIndex)
{
    const ClipPlacement& placement = parent.m_symbol->children[static_cast<size_t>(placementIndex)];
    // The clip, its name and its entries in the view's and the parent's lookups.
    const size_t bytes = sizeof(MovieClip) + placement.name.size() + kLookupEntryBytes;
    if (!m_script->Hold(bytes))
    {
        return nullptr;
    }
    auto clip = std::make_unique<MovieClip>(m_nextId++, placement.name, &parent);
    clip->m_heldBytes = bytes;
    clip->m_placement = placementIndex;
    clip->m_symbol = placement.symbol;
    clip->m_textField = placement.textField;
    clip->m_visible = placement.visible;
    clip->m_x = placement.x;
    clip->m_y = placement.y;
    clip->m_scaleX = placement.scale;
    clip->m_scaleY = placement.scale;
    clip->m_alpha = placement.alpha;
    clip->m_playing = placement.symbol != nullptr && placement.symbol->playing;
    if (placement.textField && !SetText(*clip, placement.text))
    {
        // The clip is not in m_clips yet, so ForgetClip will not run for it and its charge has to
        // be returned here.
        m_script->Unhold(clip->m_heldBytes);
        return nullptr;
    }
    m_clips[clip->GetId()] = clip.get();
    return clip;
}

// Removes each trace of a clip outside the tree: its lookup entry, its memory charge, the pointer
// state and its script side. Call it while the clip still exists, and after its children have been
// destroyed.
void GFxMovieView::ForgetClip(MovieClip& clip)
{
    m_clips.erase(clip.GetId());
    if (m_script)
    {
        m_script->Unhold(clip.m_heldBytes);
        // Zeroed so that the same bytes cannot be returned twice.
        clip.m_heldBytes = 0;
    }
    if (m_hovered == clip.GetId())
    {
        // Ids start at 1, so 0 stands for no clip.
        m_hovered = 0;
    }
    if (m_pressed == clip.GetId())
    {
        m_pressed = 0;
    }
    if (m_script)
    {
        m_script->ReleaseClip(clip);
    }
}

// Works from the leaves up: every descendant is forgotten before clearing the vector frees it, so
// m_clips is not left with a dangling pointer.
void GFxMovieView::DestroyChildren(MovieClip& clip)
{
    for (auto& child : clip.m_children)
    {
        DestroyChildren(*child);
        ForgetClip(*child);
    }
    clip.m_children.clear();
    clip.m_childNames.clear();
}

MovieClip* GFxMovieView::FindClipById(uint32_t id) const
{
    auto found = m_clips.find(id);
    return found != m_clips.end() ? found->second : nullptr;
}

// Brings the clip and everything below it into line with their current frames. For an entered clip
// it merges the old children with the symbol's placements. Say placements 0 and 2 are active on
// frame 2, and 0, 1 and 2 on frame 3: going from 2 to 3 keeps child 0, makes 1, and keeps 2 behind
// it. A clip active on both frames is moved over, not remade, so it keeps its own state.
void GFxMovieView::BuildFrames(MovieClip& clip, std::vector<std::pair<uint32_t, int>>& scripts, bool& changed)
{
    if (clip.m_entered && clip.m_symbol != nullptr)
    {
        clip.m_entered = false;
        changed = true;
        const ClipSymbol& symbol = *clip.m_symbol;
        // One pass over the placements and the children, both in placement order.
        std::vector<std::unique_ptr<MovieClip>> previous;
        previous.swap(clip.m_children);
        size_t next = 0;
        bool reshaped = false;
        for (size_t index = 0; index < symbol.children.size(); ++index)
        {
            const ClipPlacement& placement = symbol.children[index];
            const bool active = clip.m_frame >= placement.from && clip.m_frame <= placement.to;
            std::unique_ptr<MovieClip> existing;
            // Comparing just the next old child is enough because children are held in ascending
            // placement order; the loop rebuilds them in that order.
            if (next < previous.size() && previous[next]->m_placement == static_cast<int>(index))
            {
                existing = std::move(previous[next++]);
            }
            if (existing && !active)
            {
                // Descendants go first, then the clip itself; its memory is freed when the local
                // pointer leaves scope.
                DestroyChildren(*existing);
                ForgetClip(*existing);
                reshaped = true;
            }
            else if (existing)
            {
                clip.m_children.push_back(std::move(existing));
            }
            else if (active)
            {
                std::unique_ptr<MovieClip> made;
                if (DepthOf(clip) < kMaxClipDepth && m_clips.size() < kMaxClipCount)
                {
                    made = MakeClip(clip, static_cast<int>(index));
                }
                if (!made)
                {
                    if (!m_clipLimitReported)
                    {
                        m_clipLimitReported = true;
                        Log(clip.GetPath(), "too many clips or too little memory; \"" + placement.name +
                                                "\" and others are not made");
                    }
                    // Later placements are still tried, and this one gets another chance when the
                    // clip next enters a frame on which it is active.
                    continue;
                }
                clip.m_children.push_back(std::move(made));
                reshaped = true;
            }
        }
        if (reshaped)
        {
            clip.IndexChildren();
        }
        const int script = symbol.FindScript(clip.m_frame);
        if (script >= 0)
        {
            // Queued ahead of the children's scripts, so within one pass a parent's script runs
            // before theirs. The id is stored, not the pointer, because an earlier script may
            // remove the clip.
            scripts.emplace_back(clip.GetId(), script);
        }
    }
    clip.m_entered = false;
    // Goes down even when this clip has not changed, since a child may have changed frame on its
    // own.
    for (auto& child : clip.m_children)
    {
        BuildFrames(*child, scripts, changed);
    }
}

// Each round builds what the scripts of the round before changed, then runs the scripts that this
// building queued. A script that sends its clip to another frame is thus followed up in the next
// round. Frames still changing after the last round wait for the next call.
void GFxMovieView::Settle(const SharedPtr<GFxMovieView>& keep)
{
    for (int round = 0; round < kMaxSettleRounds; ++round)
    {
        bool changed = false;
        BuildFrames(*m_root, m_pendingScripts, changed);
        if (!changed && m_pendingScripts.empty())
        {
            return;
        }
        std::vector<std::pair<uint32_t, int>> scripts;
        // The queue is emptied into a local list first, because a script may add to
        // m_pendingScripts while the loop runs, which could invalidate its iterators.
        scripts.swap(m_pendingScripts);
        for (const auto& [id, script] : scripts)
        {
            // Once the shared budget is spent the rest would only fail, each with a line of its own.
            if (m_script->IsBudgetSpent() || IsReleased(keep))
            {
                return;
            }
            // A script may remove clips whose scripts are still queued.
            if (MovieClip* clip = FindClipById(id))
            {
                m_script->RunFrameScript(*clip, script);
            }
        }
    }
}

void GFxMovieView::StepTimelines()
{
    std::vector<uint32_t> playing;
    for (const auto& [id, clip] : m_clips)
    {
        if (clip->m_playing && clip->GetTotalFrames() > 1)
        {
            playing.push_back(id);
        }
    }
    // The map has no useful order; sorting by id steps the clips in the order they were made.
    std::sort(playing.begin(), playing.end());
    for (uint32_t id : playing)
    {
        if (MovieClip* clip = FindClipById(id))
        {
            // The last frame wraps to the first: in a clip of 10 frames, 9 goes to 10 and 10 goes
            // to 1.
            const uint32_t next = clip->m_frame >= clip->GetTotalFrames() ? 1 : clip->m_frame + 1;
            GotoFrame(*clip, next, true);
        }
    }
}

void GFxMovieView::Advance(float seconds, uint32_t /*frameCatchUp*/)
{
    const SharedPtr<GFxMovieView> keep = KeepAlive();
    // Every script run in this call draws on one budget. The destructor closes it on each return
    // path, and as it is declared after the keep-alive it is destroyed before it, while the view
    // and its script host still exist.
    struct SharedBudget
    {
        ScriptHost& host;
        explicit SharedBudget(ScriptHost& script) : host(script) { host.BeginSharedBudget(); }
        ~SharedBudget() { host.EndSharedBudget(); }
        SharedBudget(const SharedBudget&) = delete;
        SharedBudget& operator=(const SharedBudget&) = delete;
    } budget(*m_script);
    // Frames chosen since the last call are built and their scripts run before any time passes,
    // which is all that Advance(0) does.
    Settle(keep);
    // Written as a negation so that NaN is turned away too, along with zero and negative times;
    // infinity fails the second test.
    if (!(seconds > 0.0f) || !std::isfinite(seconds))
    {
        return;
    }
    const double frameTime = 1.0 / m_data->frameRate;
    // Time short of a whole frame is carried over. At 25 frames a second a frame lasts 0.04 s:
    // advancing by 0.05 steps one frame and leaves 0.01 for the next call.
    m_pendingTime += seconds;
    uint32_t frames = 0;
    while (m_pendingTime >= frameTime && frames < kMaxFramesPerAdvance && !IsReleased(keep))
    {
        m_pendingTime -= frameTime;
        ++frames;
        StepTimelines();
        Settle(keep);
    }
    if (frames == kMaxFramesPerAdvance)
    {
        // Time beyond the limit is dropped. At 25 frames a second, a stall of one second steps ten
        // frames and discards the other 0.6 s, so the next call does not go on catching up.
        m_pendingTime = 0.0;
    }
}

// Walks the path one name at a time. For "_root.a.b" the prefix is removed, then child "a" of the
// root is looked up, then "b" in it. A name that is not found ends the walk with null.
const MovieClip* GFxMovieView::FindClip(const char* path) const
{
    std::string_view rest = path != nullptr ? path : "";
    const MovieClip* clip = m_root.get();
    if (rest == "_root")
    {
        return clip;
    }
    if (rest.substr(0, 6) == "_root.")
    {
        rest.remove_prefix(6);
    }
    size_t start = 0;
    while (clip != nullptr)
    {
        const size_t dot = rest.find('.', start);
        // For the last name dot is npos, so the length is huge and substr cuts it at the end of
        // the path.
        clip = clip->FindChild(rest.substr(start, dot - start));
        if (dot == std::string::npos)
        {
            return clip;
        }
        start = dot + 1;
    }
    return nullptr;
}

size_t GFxMovieView::GetScriptMemory() const
{
    return m_script->GetMemoryInUse();
}

void GFxMovieView::Log(const std::string& where, const std::string& message) const
{
    WriteMovieLog(*m_states, "Movie \"" + m_name + "\": " + where + ": " + message);
}

void GFxMovieView::FireCommand(const char* command, const char* argument)
{
    // The handler's own callback may take it off the view, dropping the last other reference.
    const SharedPtr<GFxState> held = m_states->HoldState(GFxState_FSCommandHandler);
    // With no handler installed, or a state of another type, the command is ignored.
    if (auto* handler = dynamic_cast<GFxFSCommandHandler*>(held.Get()))
    {
        handler->Callback(this, command, argument);
    }
}

void GFxMovieView::Display()
{
    // The cast is unchecked, so whatever is installed under GFxState_RenderConfig must be a
    // GFxRenderConfig.
    const auto* config = static_cast<const GFxRenderConfig*>(GetState(GFxState_RenderConfig));
    if (config != nullptr && config->GetRenderer() != nullptr)
    {
        config->GetRenderer()->Display(*this);
    }
}
