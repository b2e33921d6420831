#pragma once
// Fonts for text fields: the font library holds the faces of font movies; the font map sends the
// font names text fields use to faces of the library.

#include "Movie/GFxState.h"
#include "Movie/MovieFile.h"

#include "Core/SharedPtr.h"

#include <string>
#include <string_view>
#include <vector>

class GFxMovieDef;

class GFxFontLib : public GFxState
{
public:
    GFxFontLib() : GFxState(GFxState_FontLib) {}

    // Every face the movie carries becomes available; the library keeps the movie's data.
    void AddFontsFrom(GFxMovieDef* definition, bool pin = true);
    // The face of that name, or null.
    const MovieAsset* FindFace(std::string_view name) const;
    // The first face added, or null: what a font name without a face falls back to.
    const MovieAsset* GetDefaultFace() const;
    const std::vector<SharedPtr<const MovieData>>& GetMovies() const { return m_movies; }

private:
    std::vector<SharedPtr<const MovieData>> m_movies;
};

class GFxFontMap : public GFxState
{
public:
    enum MapFontFlags : uint32_t
    {
        MFF_Original = 0,
        MFF_Normal = 4,
    };

    struct Entry
    {
        std::string name;
        std::string faceName;
        uint32_t flags = MFF_Original;
        float scale = 1.0f;
    };

    GFxFontMap() : GFxState(GFxState_FontMap) {}

    // False when the name is mapped already.
    bool MapFont(const char* name, const char* faceName, uint32_t flags = MFF_Original, float scale = 1.0f);
    const Entry* GetFontMapping(std::string_view name) const;

private:
    std::vector<Entry> m_entries;
};

class MovieRenderer;

// Installed on the loader: the renderer every view of its movies draws with.
class GFxRenderConfig : public GFxState
{
public:
    GFxRenderConfig(MovieRenderer* renderer, uint32_t renderFlags)
        : GFxState(GFxState_RenderConfig), m_renderer(renderer), m_flags(renderFlags)
    {
    }
    MovieRenderer* GetRenderer() const { return m_renderer; }
    uint32_t GetRenderFlags() const { return m_flags; }

private:
    MovieRenderer* m_renderer;
    uint32_t m_flags;
};
