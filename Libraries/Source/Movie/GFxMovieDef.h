#pragma once
// A movie read whole from its file: stage, frame rate, frames, script and assets, plus its own
// states. Views made from it share its data.

#include "Movie/GFxState.h"
#include "Movie/MovieFile.h"

#include "Core/SharedPtr.h"

#include <string>

class GFxMovieView;

class GFxMovieDef
{
public:
    GFxMovieDef(const std::string& name, MovieData data, const SharedPtr<GFxStateBag>& loaderStates);
    GFxMovieDef(const GFxMovieDef&) = delete;
    GFxMovieDef& operator=(const GFxMovieDef&) = delete;

    void SetState(GFxStateKind kind, const SharedPtr<GFxState>& state) { m_states->SetState(kind, state); }
    GFxState* GetState(GFxStateKind kind) const { return m_states->GetState(kind); }

    uint32_t GetFrameCount() const { return m_data->frameCount; }
    // The whole file is read at once, so every frame is loaded.
    uint32_t GetLoadingFrame() const { return m_data->frameCount; }
    float GetFrameRate() const { return m_data->frameRate; }
    float GetWidth() const { return static_cast<float>(m_data->stageWidth); }
    float GetHeight() const { return static_cast<float>(m_data->stageHeight); }
    const std::string& GetFileName() const { return m_name; }
    const SharedPtr<const MovieData>& GetMovieData() const { return m_data; }

    // A new view running its own copy of the movie's script; with initFirstFrame its first frame
    // is built and its first-frame scripts have run.
    SharedPtr<GFxMovieView> CreateInstance(bool initFirstFrame = true);

private:
    std::string m_name;
    SharedPtr<const MovieData> m_data;
    SharedPtr<GFxStateBag> m_states;
};
