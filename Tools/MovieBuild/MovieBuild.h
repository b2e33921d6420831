#pragma once
// Builds one movie file from its source folder content/movies/<name>/:
//   <name>.lua   the movie's script. Its movie.root table also carries the stage: width, height,
//                rate (frames a second) and frames (the root timeline's length).
//   *.svg        art, each an image asset named after its file, rasterised into atlas pages at
//                one and two texels per movie unit.
//   pictures/*.svg  large art shown at the stage's own size: the same, at one texel per unit only
//                and on atlas pages of its own, so a movie of many pictures stays quick to load.
//   faces.txt    optional: "Face Name: /path/to/face.ttf" a line, each face carried whole.
// The script is run once at build time, with a recording movie table, to check what it defines
// and to list its functions, clips and frame labels.

#include "Movie/MovieFile.h"

#include <string>
#include <vector>

class LevelMapSource;

struct MovieBuildResult
{
    MovieData data;
    // Sorted lines: "function <name>", "clip <path>", "label <symbol> <label> <frame>".
    std::vector<std::string> listing;
};

// False with "file:line: what" (or "file: what") in error when the sources are wrong.
bool BuildMovie(const std::string& folder, MovieBuildResult& result, std::string& error);

// Reads faces.txt text; false with "file:line: what" for a malformed line.
struct MovieFaceSource
{
    std::string name;
    std::string path;
};
bool ParseFaceList(const std::string& file, const std::string& text, std::vector<MovieFaceSource>& faces,
                   std::string& error);

// The folder's movie file under the data folder: Movies/<name>/<name>.gfx.
std::string MovieOutputPath(const std::string& dataFolder, const std::string& name);

// Builds the folder into its movie file under the data folder (and the listing, when a path is
// given). On a source mistake nothing is written and an earlier output of the folder is removed,
// so a stale movie never passes for this one.
bool BuildMovieFiles(const std::string& folder, const std::string& dataFolder, const std::string& listingPath,
                     std::string& error);

// The minimap of a level as SVG text: the board's land tiles seen from above, each shaded by its
// height, the players' starting tiles in their slot's colour with the slot's own mark (circle,
// square, triangle, diamond), structures as small dots. The same map always gives the same text.
std::string DrawMinimap(const LevelMapSource& map);
constexpr int kMinimapWidth = 104;
constexpr int kMinimapHeight = 88;
