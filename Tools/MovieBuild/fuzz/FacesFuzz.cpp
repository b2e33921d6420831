// The face list is read from the content folder as text.
#include "MovieBuild/MovieBuild.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<MovieFaceSource> faces;
    std::string error;
    ParseFaceList("faces.txt", std::string(reinterpret_cast<const char*>(data), size), faces, error);
    return 0;
}
