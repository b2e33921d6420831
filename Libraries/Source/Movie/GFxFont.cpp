/*
 * Looks up font faces and font names by linear search in the order they were added, so the
 * earliest match wins. The library shares each font movie's data, and the asset pointers it
 * returns point into that data, so they stay valid while the library keeps the movie. The map
 * stores only names and does not check that a face exists.
 */
#include "Movie/GFxFont.h"

#include "Movie/GFxMovieDef.h"

void GFxFontLib::AddFontsFrom(GFxMovieDef* definition, bool)
{
    if (definition != nullptr)
    {
        m_movies.push_back(definition->GetMovieData());
    }
}

const MovieAsset* GFxFontLib::FindFace(std::string_view name) const
{
    for (const SharedPtr<const MovieData>& movie : m_movies)
    {
        // An asset of that name that is not a font does not end the search; the next movie is
        // tried.
        const MovieAsset* asset = movie->FindAsset(name);
        if (asset != nullptr && asset->kind == kMovieAssetFont)
        {
            return asset;
        }
    }
    return nullptr;
}

const MovieAsset* GFxFontLib::GetDefaultFace() const
{
    for (const SharedPtr<const MovieData>& movie : m_movies)
    {
        for (const MovieAsset& asset : movie->assets)
        {
            if (asset.kind == kMovieAssetFont)
            {
                return &asset;
            }
        }
    }
    return nullptr;
}

bool GFxFontMap::MapFont(const char* name, const char* faceName, uint32_t flags, float scale)
{
    if (name == nullptr || faceName == nullptr || GetFontMapping(name) != nullptr)
    {
        return false;
    }
    m_entries.push_back({name, faceName, flags, scale});
    return true;
}

const GFxFontMap::Entry* GFxFontMap::GetFontMapping(std::string_view name) const
{
    for (const Entry& entry : m_entries)
    {
        if (entry.name == name)
        {
            return &entry;
        }
    }
    return nullptr;
}
