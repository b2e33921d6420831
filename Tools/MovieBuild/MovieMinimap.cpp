/*
 * Turns a level map into a small SVG picture in two passes over its tiles. The first pass measures
 * the land in hexagon units, which fixes one scale and offset for the whole picture. The second
 * writes a hexagon for each land tile and collects the marks apart, so that they can be appended
 * on top. Tiles with no layers are skipped in both passes.
 */
#include "MovieBuild/MovieBuild.h"

#include "model/LevelMapSource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// Sea, then land from one layer to nine: muted earth to pale grass, so height reads as lightness.
constexpr const char* kMinimapSea = "#1f3f47";
// Indexed by the layer count minus one, so the number of entries must match the cap of 9 in
// DrawMinimap.
constexpr const char* kMinimapLand[] = {"#5b6a3e", "#66763f", "#728343", "#7f8f4a", "#8c9a55",
                                        "#99a563", "#a7b072", "#b5bb83", "#c3c795"};
// Player slots 1 to 4: the faction palette that colour-blind players tell apart.
constexpr const char* kMinimapSlots[] = {"#d55e00", "#0072b2", "#009e73", "#cc79a7"};

// Rounds to two fixed decimals: 45.033 becomes 45.03 and 52 becomes 52.00.
std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}
} // namespace

std::string DrawMinimap(const LevelMapSource& map)
{
    // Flat-topped hexes of radius 1: columns 1.5 apart, rows sqrt(3) apart, odd columns half a row
    // lower. Scaled so the land fits the picture with a margin, and centred.
    const double rowStep = std::sqrt(3.0);
    // Start values that the first land tile replaces; if there is none, right stays below left.
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    for (const LevelMapSourceTile& tile : map.m_tiles)
    {
        if (tile.numLayers == 0)
        {
            continue;
        }
        // The hexagon at column 1, row 0 has its centre at (1.5, 0.87) and spans 0.5 to 2.5 across
        // and 0 to 1.73 down.
        const double x = tile.column * 1.5;
        const double y = tile.row * rowStep + ((tile.column & 1) != 0 ? rowStep / 2.0 : 0.0);
        left = std::min(left, x - 1.0);
        right = std::max(right, x + 1.0);
        top = std::min(top, y - rowStep / 2.0);
        bottom = std::max(bottom, y + rowStep / 2.0);
    }
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(kMinimapWidth) +
                      "\" height=\"" + std::to_string(kMinimapHeight) + "\" viewBox=\"0 0 " +
                      std::to_string(kMinimapWidth) + " " + std::to_string(kMinimapHeight) + "\">\n";
    // Inset by half a unit, so the one-unit stroke runs from 0 to the picture's edge and is not
    // cut off.
    svg += "<rect x=\"0.5\" y=\"0.5\" width=\"" + std::to_string(kMinimapWidth - 1) + "\" height=\"" +
           std::to_string(kMinimapHeight - 1) + "\" rx=\"4\" fill=\"" + kMinimapSea +
           "\" stroke=\"#e8eef2\" stroke-opacity=\"0.85\" stroke-width=\"1\"/>\n";
    // No land was found, and the scale below would be worked out from the inverted start values.
    if (right < left)
    {
        return svg + "</svg>\n";
    }
    const double margin = 5.0;
    // The tighter direction decides. A single land tile at column 0, row 0 is 2 wide and 1.73
    // high: 94 / 2 = 47 and 78 / 1.73 = 45.03, so the scale is 45.03 and offsetX comes to 52, the
    // middle of the picture.
    const double scale = std::min((kMinimapWidth - 2 * margin) / (right - left),
                                  (kMinimapHeight - 2 * margin) / (bottom - top));
    const double offsetX = (kMinimapWidth - (right - left) * scale) / 2.0 - left * scale;
    const double offsetY = (kMinimapHeight - (bottom - top) * scale) / 2.0 - top * scale;
    // Kept apart until the end: SVG paints in document order, so a later hexagon could otherwise
    // cover an earlier mark.
    std::string marks;
    for (const LevelMapSourceTile& tile : map.m_tiles)
    {
        if (tile.numLayers == 0)
        {
            continue;
        }
        // The same centre formula as in the first pass; change both together, or the land no
        // longer fits the measured bounds.
        const double cx = offsetX + tile.column * 1.5 * scale;
        const double cy =
            offsetY + (tile.row * rowStep + ((tile.column & 1) != 0 ? rowStep / 2.0 : 0.0)) * scale;
        // A hair smaller than the cell, so neighbours show a thin seam of sea between them.
        const double r = scale * 0.94;
        std::string points;
        for (int corner = 0; corner < 6; ++corner)
        {
            // Corners every 60 degrees from due right, which gives the flat top and bottom.
            const double angle = corner * 3.14159265358979323846 / 3.0;
            points += (corner != 0 ? " " : "") + Number(cx + r * std::cos(angle)) + "," +
                      Number(cy + r * std::sin(angle));
        }
        // Twelve layers are coloured as nine, the last entry of the land palette.
        const int layers = std::min(tile.numLayers, 9);
        const bool owned = tile.faction >= 1 && tile.faction <= 4;
        const char* fill = owned ? kMinimapSlots[tile.faction - 1] : kMinimapLand[layers - 1];
        svg += "<polygon points=\"" + points + "\" fill=\"" + fill + "\"" +
               (owned ? " stroke=\"#f2f5f7\" stroke-width=\"0.75\"" : "") + "/>\n";
        const double m = scale * 0.42;
        switch (owned ? tile.faction : 0)
        {
        case 1:
            marks += "<circle cx=\"" + Number(cx) + "\" cy=\"" + Number(cy) + "\" r=\"" + Number(m) +
                     "\" fill=\"#f2f5f7\"/>\n";
            break;
        case 2:
            marks += "<rect x=\"" + Number(cx - m) + "\" y=\"" + Number(cy - m) + "\" width=\"" +
                     Number(2 * m) + "\" height=\"" + Number(2 * m) + "\" fill=\"#f2f5f7\"/>\n";
            break;
        case 3:
            marks += "<polygon points=\"" + Number(cx) + "," + Number(cy - m * 1.15) + " " +
                     Number(cx + m * 1.1) + "," + Number(cy + m * 0.85) + " " + Number(cx - m * 1.1) + "," +
                     Number(cy + m * 0.85) + "\" fill=\"#f2f5f7\"/>\n";
            break;
        case 4:
            marks += "<polygon points=\"" + Number(cx) + "," + Number(cy - m * 1.2) + " " +
                     Number(cx + m * 1.2) + "," + Number(cy) + " " + Number(cx) + "," + Number(cy + m * 1.2) +
                     " " + Number(cx - m * 1.2) + "," + Number(cy) + "\" fill=\"#f2f5f7\"/>\n";
            break;
        default:
            // Reached only for tiles without a slot from 1 to 4, so a structure on a starting tile
            // gets no dot.
            if (tile.hasHarvester != 0 || tile.hasBarrack != 0 || tile.hasCannon != 0)
            {
                marks += "<circle cx=\"" + Number(cx) + "\" cy=\"" + Number(cy) + "\" r=\"" +
                         Number(scale * 0.22) + "\" fill=\"#10161c\" fill-opacity=\"0.7\"/>\n";
            }
            break;
        }
    }
    return svg + marks + "</svg>\n";
}
