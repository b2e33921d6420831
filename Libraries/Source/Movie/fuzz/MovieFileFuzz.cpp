// Movie files from outside: the container reader must refuse damaged bytes cleanly, and what it
// accepts must write back to the same bytes.
#include "Movie/MovieFile.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MovieData movie;
    std::string error;
    if (!ReadMovieFile(data, size, movie, error))
    {
        if (error.empty())
        {
            std::abort();
        }
        return 0;
    }
    const std::vector<uint8_t> written = WriteMovieFile(movie);
    if (written.size() != size || !std::equal(written.begin(), written.end(), data))
    {
        std::abort();
    }
    return 0;
}
