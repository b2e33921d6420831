/*
 * Fills a ModelParameters from a parsed JSON tree, refusing unknown keys, missing keys and values
 * out of range. All reads go through one SourceReader, which remembers the first mistake, so a
 * group of values can be read in a row and checked once. Where a later step relies on an earlier
 * one, such as using a found node, ok is tested in between. On failure the parameters may be
 * partly overwritten, so the caller must not use them.
 */
#include "ModelGenerator/Parameters.h"

#include "ModelGenerator/SourceReader.h"

bool ReadModelParameters(const std::string& file, const SourceNode& root, ModelParameters& parameters,
                         SourceError& error)
{
    SourceReader reader{file, error};
    reader.Keys(root, {"factions", "neutral", "tile", "scale"});
    if (!reader.ok)
        return false;
    const SourceNode* factions = reader.Need(root, "factions");
    const SourceNode* neutral = reader.Need(root, "neutral");
    const SourceNode* tile = reader.Need(root, "tile");
    const SourceNode* scale = reader.Need(root, "scale");
    // Need gives null for a missing key, so this test must come before the four pointers are used.
    if (!reader.ok)
        return false;
    // The loop below indexes exactly four elements, so the count is settled first.
    if (factions->kind != SourceNode::Kind::Array || factions->elements.size() != 4)
        return reader.Fail(factions->line, "\"factions\" lists the four factions in faction order");
    const char* names[4] = {"kangaroo", "empire", "pirates", "cartel"};
    parameters.factions.clear();
    for (std::size_t i = 0; i < 4 && reader.ok; ++i)
    {
        const SourceNode& item = factions->elements[i];
        reader.Keys(item, {"name", "folder", "colour", "dark", "wall", "roof", "silhouette", "banner", "trails"});
        if (!reader.ok)
            break;
        FactionStyle style;
        // A list of one allowed word pins each position to its name: the element at index 1 must
        // be "empire", so swapped factions are refused.
        reader.Text(item, "name", style.name, {names[i]});
        reader.Text(item, "folder", style.folder);
        reader.Colour(item, "colour", style.colour);
        reader.Colour(item, "dark", style.dark);
        reader.Colour(item, "wall", style.wall);
        reader.Colour(item, "roof", style.roof);
        reader.Text(item, "silhouette", style.silhouette, {"round", "tower", "hull", "block"});
        reader.Text(item, "banner", style.banner, {"disc", "swallowtail", "pennant", "square"});
        double trails = 0.0;
        reader.Number(item, "trails", trails, 1.0, 4.0);
        // The cast drops the fraction, and comparing back finds it: 2.5 becomes 2, which differs
        // and is refused, while 3 passes.
        style.trails = static_cast<int>(trails);
        // The ok test also guards the lookup: only when the number was read is "trails" sure to be
        // there.
        if (reader.ok && static_cast<double>(style.trails) != trails)
            reader.Fail(item.Find("trails")->line, "\"trails\" is a whole number");
        // Text refuses an empty string, so while ok holds there is a last character to look at.
        if (reader.ok && (style.folder.back() != '/'))
            reader.Fail(item.Find("folder")->line, "\"folder\" ends with \"/\"");
        // A faulty style is added too, but the loop condition then stops and the function returns
        // false.
        parameters.factions.push_back(style);
    }
    if (!reader.ok)
        return false;
    // Keys also checks that the node is an object, so it runs before the members are read.
    reader.Keys(*neutral, {"top", "earth", "earth_alternate", "rock", "sea", "window", "metal", "wood", "foliage",
                           "foliage_alternate"});
    if (!reader.ok)
        return false;
    reader.Colour(*neutral, "top", parameters.neutralColour);
    reader.Colour(*neutral, "earth", parameters.earth[0]);
    reader.Colour(*neutral, "earth_alternate", parameters.earth[1]);
    reader.Colour(*neutral, "rock", parameters.rock);
    reader.Colour(*neutral, "sea", parameters.sea);
    reader.Colour(*neutral, "window", parameters.window);
    reader.Colour(*neutral, "metal", parameters.metal);
    reader.Colour(*neutral, "wood", parameters.wood);
    reader.Colour(*neutral, "foliage", parameters.foliage[0]);
    reader.Colour(*neutral, "foliage_alternate", parameters.foliage[1]);
    reader.Keys(*tile, {"across_flats", "band", "depth", "rim", "night_glow"});
    if (!reader.ok)
        return false;
    // All keys are required, so on success the file's numbers replace the defaults of
    // ModelParameters.
    reader.Number(*tile, "across_flats", parameters.acrossFlats, 1.0, 100.0);
    reader.Number(*tile, "band", parameters.band, 0.5, 20.0);
    reader.Number(*tile, "depth", parameters.depth, 1.0, 200.0);
    reader.Number(*tile, "rim", parameters.rim, 0.0, 5.0);
    reader.Number(*tile, "night_glow", parameters.glow, 0.0, 1.0);
    if (!reader.ok)
        return false;
    reader.Keys(*scale, {"buildings", "walkers", "carriers"});
    if (!reader.ok)
        return false;
    reader.Number(*scale, "buildings", parameters.buildingScale, 0.25, 4.0);
    reader.Number(*scale, "walkers", parameters.walkerScale, 0.25, 4.0);
    reader.Number(*scale, "carriers", parameters.carrierScale, 0.25, 4.0);
    return reader.ok;
}
