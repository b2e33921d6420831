/*
 * Builds a movie from a folder: the Lua script is run to record symbols and timelines, the art and
 * fonts are gathered and checked, and all of it is serialised into one file. Every stage reports
 * through a bool and an error string, and the first failure ends the build. References between
 * symbols, clips and art are checked before anything is packed or drawn. The finished bytes are
 * read back before the result is accepted, and only then does the outer step touch the disk,
 * writing the movie and, if asked, a sorted text listing.
 */
#include "MovieBuild/MovieBuild.h"

#include "Movie/FontFaceCheck.h"
#include "MovieBuild/MovieArt.h"
#include "MovieBuild/MovieScript.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

using namespace MovieBuildDetail;

namespace
{
namespace fs = std::filesystem;

// The root counts as depth 0, so a chain of symbols may go 32 levels below it.
constexpr int kMaxNesting = 32;

bool WriteWhole(const std::string& path, const char* bytes, size_t size)
{
    // Written beside the target and renamed into place, so a failed run leaves no half file.
    const std::string temporary = path + ".tmp";
    {
        // The inner block closes the stream before the rename, so the file is no longer open when
        // it is moved.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes, static_cast<std::streamsize>(size));
        if (!out)
        {
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// With a trailing slash the path's last component is empty, so the parent's is taken: both
// "src/hud" and "src/hud/" give "hud".
std::string FolderName(const std::string& folder)
{
    const fs::path root(folder);
    return (root.filename().empty() ? root.parent_path().filename() : root.filename()).string();
}

// Walks the tree of placed symbols depth first and collects the dotted path of each clip, such as
// "_root.panel.button". A symbol placed twice is walked twice, because its children have different
// paths under each parent.
bool ListClips(const Recording& recording, const Symbol& symbol, const std::string& path, int depth,
               std::set<std::string>& clips, std::string& error)
{
    // A symbol that places itself, directly or through others, would recurse without end. The
    // depth limit stops that, and a chain reaching depth 33 is reported as such a cycle.
    if (depth > kMaxNesting)
    {
        error = recording.file + ":" + std::to_string(symbol.line) + ": symbol \"" + symbol.name +
                "\" contains itself";
        return false;
    }
    for (const Child& child : symbol.children)
    {
        const std::string childPath = path + "." + child.name;
        clips.insert(childPath);
        // A child without a symbol is a leaf: its path is listed, but there is nothing below it to
        // walk.
        if (child.symbol.empty())
        {
            continue;
        }
        auto found = recording.symbols.find(child.symbol);
        if (found == recording.symbols.end())
        {
            error = recording.file + ":" + std::to_string(symbol.line) + ": child \"" + child.name +
                    "\" uses the unknown symbol \"" + child.symbol + "\"";
            return false;
        }
        if (!ListClips(recording, found->second, childPath, depth + 1, clips, error))
        {
            return false;
        }
    }
    return true;
}

// Looks at one symbol's own shapes and does not descend into its children; BuildMovie calls it for
// the root and for each recorded symbol.
bool CheckShapes(const Recording& recording, const Symbol& symbol, const std::set<std::string>& art,
                 std::string& error)
{
    for (const std::string& shape : symbol.shapes)
    {
        if (art.count(shape) == 0)
        {
            error = recording.file + ":" + std::to_string(symbol.line) + ": symbol \"" + symbol.name +
                    "\" draws the unknown art \"" + shape + "\"";
            return false;
        }
    }
    return true;
}
} // namespace

// Appends to faces, one per "name: path" line, and stops at the first bad line. Blank lines and
// lines starting with # are skipped but still counted, so the number in a message matches the text
// file.
bool ParseFaceList(const std::string& file, const std::string& text, std::vector<MovieFaceSource>& faces,
                   std::string& error)
{
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line))
    {
        ++number;
        const auto trim = [](std::string value)
        {
            // The carriage return is trimmed as well, so a list saved with Windows line endings
            // reads the same.
            const size_t first = value.find_first_not_of(" \t\r");
            const size_t last = value.find_last_not_of(" \t\r");
            return first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
        };
        const std::string content = trim(line);
        if (content.empty() || content[0] == '#')
        {
            continue;
        }
        // The first colon splits the line, so a path may contain colons but a name may not: "Sans:
        // C:/f.ttf" gives the name "Sans" and the path "C:/f.ttf".
        const size_t colon = content.find(':');
        MovieFaceSource face;
        if (colon != std::string::npos)
        {
            face.name = trim(content.substr(0, colon));
            face.path = trim(content.substr(colon + 1));
        }
        if (face.name.empty() || face.path.empty() || face.name.size() > 0xFFFF)
        {
            error = file + ":" + std::to_string(number) + ": expected \"Face Name: /path/to/face\"";
            return false;
        }
        for (const MovieFaceSource& other : faces)
        {
            if (other.name == face.name)
            {
                error = file + ":" + std::to_string(number) + ": face \"" + face.name + "\" is named twice";
                return false;
            }
        }
        faces.push_back(std::move(face));
    }
    return true;
}

// For the data folder "data" and the name "hud" this is "data/Movies/hud/hud.gfx".
std::string MovieOutputPath(const std::string& dataFolder, const std::string& name)
{
    return dataFolder + "/Movies/" + name + "/" + name + ".gfx";
}

// Does the whole build in memory and writes no output; result is filled only at the very end, so a
// failed build leaves it as it was.
bool BuildMovie(const std::string& folder, MovieBuildResult& result, std::string& error)
{
    const fs::path root(folder);
    const std::string name = FolderName(folder);
    // The script must carry the folder's name: the folder "hud" is expected to hold "hud.lua".
    const std::string scriptFile = (root / (name + ".lua")).string();
    std::string script;
    if (!ReadWhole(scriptFile, script))
    {
        error = scriptFile + ": cannot be read";
        return false;
    }
    Recording recording;
    recording.folder = root.string();
    std::vector<std::string> functions;
    if (!RunScript(scriptFile, script, recording, functions, error))
    {
        return false;
    }
    if (!recording.hasRoot)
    {
        error = scriptFile + ": the script defines no root timeline (movie.root)";
        return false;
    }

    std::vector<Art> art;
    std::error_code failure;
    // The folder's art, then its pictures (drawn at one scale only).
    for (const bool oneScale : {false, true})
    {
        const fs::path folder = oneScale ? root / "pictures" : root;
        // The pictures folder is optional, and without it the loop ends after the main folder.
        if (oneScale && !fs::is_directory(folder, failure))
        {
            break;
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, failure))
        {
            if (entry.path().extension() == ".svg")
            {
                Art piece;
                piece.name = entry.path().stem().string();
                piece.file = entry.path().string();
                piece.oneScale = oneScale;
                if (!ReadWhole(entry.path(), piece.bytes))
                {
                    error = piece.file + ": cannot be read";
                    return false;
                }
                art.push_back(std::move(piece));
            }
        }
    }
    // Art drawn by the script joins the same list with its SVG text as the bytes, so from here on
    // it is measured, packed and drawn like a file. The name clash is caught here to give a
    // message that names the file.
    for (const auto& [artName, svg] : recording.drawnArt)
    {
        for (const Art& piece : art)
        {
            if (piece.name == artName)
            {
                error = piece.file + ": the art \"" + artName + "\" is also drawn from a level";
                return false;
            }
        }
        Art piece;
        piece.name = artName;
        piece.file = artName + " (drawn)";
        piece.bytes = svg;
        art.push_back(std::move(piece));
    }
    // Directory order is unspecified; sorting by name makes the order of the image assets the same
    // on each run.
    std::sort(art.begin(), art.end(), [](const Art& a, const Art& b) { return a.name < b.name; });
    std::set<std::string> artNames;
    for (Art& piece : art)
    {
        // Measuring has to come before PackArt, which works from the width and height set here.
        if (!MeasureArt(piece, error))
        {
            return false;
        }
        // Catches one name used in both folders, such as "map.svg" beside "pictures/map.svg".
        // Shapes refer to art by name alone, so names have to be unique.
        if (!artNames.insert(piece.name).second)
        {
            error = piece.file + ": another piece of art has the name \"" + piece.name + "\"";
            return false;
        }
    }

    std::set<std::string> clips;
    if (!CheckShapes(recording, recording.root, artNames, error) ||
        !ListClips(recording, recording.root, "_root", 0, clips, error))
    {
        return false;
    }
    std::vector<std::string> listing;
    // Each recorded symbol is checked, including those the root timeline never places.
    for (const auto& [symbolName, symbol] : recording.symbols)
    {
        if (!CheckShapes(recording, symbol, artNames, error))
        {
            return false;
        }
        for (const auto& [label, frame] : symbol.labels)
        {
            listing.push_back("label " + symbolName + " " + label + " " + std::to_string(frame));
        }
    }
    for (const auto& [label, frame] : recording.root.labels)
    {
        listing.push_back("label _root " + label + " " + std::to_string(frame));
    }
    for (const std::string& function : functions)
    {
        listing.push_back("function " + function);
    }
    for (const std::string& clip : clips)
    {
        listing.push_back("clip " + clip);
    }
    // One sort over all three kinds of line, so the listing does not depend on the order in which
    // they were gathered.
    std::sort(listing.begin(), listing.end());

    std::vector<MovieFaceSource> faces;
    const fs::path faceList = root / "faces.txt";
    // The face list is optional; a movie without one gets no font assets.
    if (fs::exists(faceList, failure))
    {
        std::string text;
        if (!ReadWhole(faceList, text) || !ParseFaceList(faceList.string(), text, faces, error))
        {
            // ParseFaceList leaves its own message in error, so an empty one means the file could
            // not be read.
            if (error.empty())
            {
                error = faceList.string() + ": cannot be read";
            }
            return false;
        }
    }

    MovieData data;
    data.stageWidth = static_cast<uint32_t>(recording.width);
    data.stageHeight = static_cast<uint32_t>(recording.height);
    data.frameRate = static_cast<float>(recording.rate);
    data.frameCount = recording.root.frames;
    // The game has no maps beside the movie: movie.levels answers there from what the build read.
    // The answers go before the script on its first line, so the script's line numbers stay.
    if (!recording.levelLists.empty())
    {
        std::string preamble = "do local lists={";
        for (const auto& [list, answer] : recording.levelLists)
        {
            std::string quoted;
            // Backslashes and double quotes are escaped because the list name becomes a quoted Lua
            // string: a"b is written as a\"b.
            for (char c : list)
            {
                quoted += (c == '\\' || c == '"') ? std::string("\\") + c : std::string(1, c);
            }
            preamble += "[\"" + quoted + "\"]=" + answer + ",";
        }
        // The function returns a fresh copy, so a script that changes its result does not alter
        // later answers, and an unknown list gives an empty table. The do block keeps the lists
        // table out of the script's scope, and the final space separates the preamble from the
        // script's first word.
        preamble += "} movie.levels=function(list) local copy={} for i,l in ipairs(lists[list] or {}) do "
                    "copy[i]={name=l.name,players=l.players,index=l.index} end return copy end end ";
        data.script = preamble + script;
    }
    else
    {
        data.script = script;
    }

    // Sets page, x and y in each piece, which both loops below read.
    const std::vector<std::pair<uint32_t, uint32_t>> pages = PackArt(art);
    for (const Art& piece : art)
    {
        MovieAsset asset;
        asset.kind = kMovieAssetImage;
        asset.name = piece.name;
        // The texture coordinates are fractions of the page size at scale 1, so the same values
        // fit the page at scale 2. A piece 100 wide at x = 2 on a page 166 wide runs from 2/166 to
        // 102/166.
        const auto [pageWidth, pageHeight] = pages[piece.page];
        asset.image = {piece.page,
                       0.0f,
                       0.0f,
                       static_cast<float>(piece.width),
                       static_cast<float>(piece.height),
                       static_cast<float>(piece.x) / static_cast<float>(pageWidth),
                       static_cast<float>(piece.y) / static_cast<float>(pageHeight),
                       static_cast<float>(piece.x + piece.width) / static_cast<float>(pageWidth),
                       static_cast<float>(piece.y + piece.height) / static_cast<float>(pageHeight)};
        data.assets.push_back(std::move(asset));
    }
    for (uint32_t page = 0; page < pages.size(); ++page)
    {
        // PackArt does not mix the two kinds on a page, so a single one-scale piece settles it for
        // the whole page.
        const bool oneScale =
            std::any_of(art.begin(), art.end(), [&](const Art& piece) { return piece.page == page && piece.oneScale; });
        for (uint32_t scale = 1; scale <= (oneScale ? 1u : 2u); ++scale)
        {
            MovieAsset asset;
            asset.kind = kMovieAssetAtlasPage;
            asset.name = "atlas." + std::to_string(page) + "@" + std::to_string(scale) + "x";
            asset.atlas.page = page;
            asset.atlas.scale = scale;
            asset.atlas.width = pages[page].first * scale;
            asset.atlas.height = pages[page].second * scale;
            // Starts with each texel transparent; DrawArt fills in the pieces, and the padding
            // between them stays clear.
            asset.atlas.texels.assign(size_t{asset.atlas.width} * asset.atlas.height * 4, 0);
            for (const Art& piece : art)
            {
                if (piece.page == page && !DrawArt(piece, scale, asset.atlas, error))
                {
                    return false;
                }
            }
            data.assets.push_back(std::move(asset));
        }
    }
    for (const MovieFaceSource& face : faces)
    {
        MovieAsset asset;
        asset.kind = kMovieAssetFont;
        asset.name = face.name;
        std::string bytes;
        // An empty file is refused along with an unreadable one, before the face check sees it.
        if (!ReadWhole(face.path, bytes) || bytes.empty())
        {
            error = faceList.string() + ": the face \"" + face.name + "\" cannot be read from " + face.path;
            return false;
        }
        // The game's reader refuses what its rasteriser would: so does the build.
        if (const char* problem = FindFaceProblem(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
        {
            error = faceList.string() + ": the face \"" + face.name + "\" (" + face.path + "): " + problem;
            return false;
        }
        asset.font.assign(bytes.begin(), bytes.end());
        data.assets.push_back(std::move(asset));
    }
    if (data.assets.size() > kMovieMaxAssetCount)
    {
        error = folder + ": too many assets";
        return false;
    }
    // The runtime must accept what the tool writes.
    const std::vector<uint8_t> bytes = WriteMovieFile(data);
    MovieData check;
    if (!ReadMovieFile(bytes.data(), bytes.size(), check, error))
    {
        error = folder + ": the built movie is refused: " + error;
        return false;
    }
    // Keeps the data as the reader returned it, so what the caller gets is what came through the
    // file format.
    result.data = std::move(check);
    result.listing = std::move(listing);
    return true;
}

// Writes the movie first and the listing second. An empty listingPath means no listing is wanted.
bool BuildMovieFiles(const std::string& folder, const std::string& dataFolder, const std::string& listingPath,
                     std::string& error)
{
    const std::string output = MovieOutputPath(dataFolder, FolderName(folder));
    MovieBuildResult result;
    if (!BuildMovie(folder, result, error))
    {
        // A failed build also removes the output of an earlier run, so an old movie or listing
        // cannot be mistaken for the result of this one.
        std::remove(output.c_str());
        if (!listingPath.empty())
        {
            std::remove(listingPath.c_str());
        }
        return false;
    }
    std::error_code failure;
    // The result is not checked here: if the folder is missing, the write below fails and reports
    // the path.
    fs::create_directories(fs::path(output).parent_path(), failure);
    const std::vector<uint8_t> bytes = WriteMovieFile(result.data);
    if (!WriteWhole(output, reinterpret_cast<const char*>(bytes.data()), bytes.size()))
    {
        error = output + ": cannot be written";
        return false;
    }
    if (!listingPath.empty())
    {
        std::string listing;
        for (const std::string& line : result.listing)
        {
            listing += line + "\n";
        }
        if (!WriteWhole(listingPath, listing.data(), listing.size()))
        {
            error = listingPath + ": cannot be written";
            // The movie was already written, so it is taken back; a run that fails on its listing
            // leaves no new movie behind.
            std::remove(output.c_str());
            return false;
        }
    }
    return true;
}
