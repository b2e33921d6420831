#pragma once
// Makes movie definitions from movie files. The loader's states are the last place every
// definition and view made from it looks for a state.

#include "Movie/GFxMovieDef.h"
#include "Movie/GFxState.h"

#include "Core/SharedPtr.h"

class GFxLoader
{
public:
    GFxLoader();

    void SetState(GFxStateKind kind, const SharedPtr<GFxState>& state) { m_states->SetState(kind, state); }
    GFxState* GetState(GFxStateKind kind) const { return m_states->GetState(kind); }

    // Reads the whole file through the file opener (the stock one when none is installed). A
    // missing or malformed file gives an empty pointer and one log line naming it.
    SharedPtr<GFxMovieDef> CreateMovie(const char* path, uint32_t flags = 0) const;

private:
    SharedPtr<GFxStateBag> m_states;
};
