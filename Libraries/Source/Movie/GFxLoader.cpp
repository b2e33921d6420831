/*
 * Turns a path into a movie definition, and a definition into running views. File bytes pass
 * through the opener and the parser into a MovieData that the definition owns and its views share.
 * State bags are chained the same way: the view's bag is built on the definition's, and that on
 * the loader's.
 */
#include "Movie/GFxLoader.h"

#include "Movie/GFxMovieView.h"

#include <utility>

GFxLoader::GFxLoader() : m_states(new GFxStateBag()) {}

SharedPtr<GFxMovieDef> GFxLoader::CreateMovie(const char* path, uint32_t /*flags*/) const
{
    const std::string name = path != nullptr ? path : "";
    GFxFileOpener stock;
    // A missing state and one of another type both give null here, and the stock opener steps in.
    GFxFileOpener* opener = dynamic_cast<GFxFileOpener*>(m_states->GetState(GFxState_FileOpener));
    if (opener == nullptr)
    {
        opener = &stock;
    }
    const size_t maxSize = kMovieHeaderSize + kMovieMaxScriptSize + (size_t(64) << 20);
    std::vector<uint8_t> bytes;
    if (!opener->ReadFile(name.c_str(), maxSize, bytes))
    {
        WriteMovieLog(*m_states, "Movie \"" + name + "\": cannot be read");
        return SharedPtr<GFxMovieDef>();
    }
    MovieData data;
    std::string error;
    if (!ReadMovieFile(bytes.data(), bytes.size(), data, error))
    {
        WriteMovieLog(*m_states, "Movie \"" + name + "\": " + error);
        return SharedPtr<GFxMovieDef>();
    }
    // Moved, not copied: the atlas pages of a menu are 17 MB.
    return SharedPtr<GFxMovieDef>(new GFxMovieDef(name, std::move(data), m_states));
}

GFxMovieDef::GFxMovieDef(const std::string& name, MovieData data, const SharedPtr<GFxStateBag>& loaderStates)
    : m_name(name), m_data(new MovieData(std::move(data))), m_states(new GFxStateBag(loaderStates))
{
}

SharedPtr<GFxMovieView> GFxMovieDef::CreateInstance(bool initFirstFrame)
{
    SharedPtr<GFxMovieView> view(new GFxMovieView(m_name, m_data, m_states));
    // The view can only refer weakly to itself once a shared pointer owns it, and Advance below
    // takes its keep-alive from this reference.
    view->m_self = WeakPtr<GFxMovieView>(view);
    if (initFirstFrame)
    {
        view->Advance(0.0f, 0);
    }
    return view;
}
