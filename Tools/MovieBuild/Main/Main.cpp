// vellmoor-movie: builds a movie file from its source folder.
#include "MovieBuild/MovieBuild.h"

#include <cstdio>

// Runs one build from the command line and reports through the exit code: 2 for wrong usage, 1 for
// a failed build, 0 for success.
int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4)
    {
        std::fprintf(stderr, "usage: vellmoor-movie <source folder> <data folder> [<listing file>]\n");
        return 2;
    }
    std::string error;
    if (!BuildMovieFiles(argv[1], argv[2], argc == 4 ? argv[3] : "", error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
