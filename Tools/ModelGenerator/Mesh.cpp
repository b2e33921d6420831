/*
 * Builds flat-shaded triangle meshes from polygons and writes them as geometry sources. The shape
 * builders lead to AddFace, which gives a face its own vertices with one shared normal and splits
 * it into triangles, so the winding passed to it decides which way a face looks. Palettise runs
 * after building and replaces the texture coordinates that AddFace set. WriteGeometrySource turns
 * the winding over only in the text, leaving the mesh itself counter-clockwise.
 */
#include "ModelGenerator/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace
{
Vec3 Sub(const Vec3& a, const Vec3& b)
{
    return Vec3{a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A vector without length, as from corners on one line, gives straight up instead of a division by
// zero.
Vec3 Normalised(const Vec3& a)
{
    const double length = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return length > 0.0 ? Vec3{a.x / length, a.y / length, a.z / length} : Vec3{0.0, 1.0, 0.0};
}

// The mean of the corners in x and z, with y left at 0. The outline must not be empty, as its size
// is the divisor.
Vec3 Centre(const std::vector<Vec3>& outline)
{
    Vec3 c;
    for (const Vec3& p : outline)
    {
        c.x += p.x;
        c.z += p.z;
    }
    c.x /= static_cast<double>(outline.size());
    c.z /= static_cast<double>(outline.size());
    return c;
}
} // namespace

// Cells run row by row, 8 to a row: cell 10 is column 2, row 1, giving u = 2.5 / 8 = 0.3125 and v
// = 1.5 / 8 = 0.1875.
void PaletteCell(int cell, double& u, double& v)
{
    u = ((cell % 8) + 0.5) / 8.0;
    v = ((cell / 8) + 0.5) / 8.0;
}

// Colours are only ever appended, so a cell once handed out keeps its number and meshes sharing a
// palette agree. What a colour gets once the palette is full depends on those added before it.
int ColourPalette::CellOf(uint32_t colour)
{
    for (std::size_t i = 0; i < colours.size(); ++i)
    {
        if (colours[i] == colour)
            return static_cast<int>(i);
    }
    if (colours.size() < static_cast<std::size_t>(kSide * kSide))
    {
        colours.push_back(colour);
        return static_cast<int>(colours.size() - 1);
    }
    int nearest = 0;
    long best = -1;
    for (std::size_t i = 0; i < colours.size(); ++i)
    {
        long distance = 0;
        // Sums the squared differences of all four bytes, alpha included, with equal weight.
        for (int shift = 0; shift <= 24; shift += 8)
        {
            const long d = static_cast<long>((colours[i] >> shift) & 0xFF) - static_cast<long>((colour >> shift) & 0xFF);
            distance += d * d;
        }
        // The -1 marks that nothing has been compared yet. On a tie the earlier cell stays.
        if (best < 0 || distance < best)
        {
            best = distance;
            nearest = static_cast<int>(i);
        }
    }
    return nearest;
}

void Palettise(Mesh& mesh, ColourPalette& palette)
{
    for (MeshVertex& v : mesh.vertices)
    {
        const int cell = palette.CellOf(v.colour);
        // The same layout as PaletteCell but with 16 cells to a row: cell 17 is column 1, row 1,
        // so u and v are both 1.5 / 16 = 0.09375.
        v.u = ((cell % ColourPalette::kSide) + 0.5) / ColourPalette::kSide;
        v.v = ((cell / ColourPalette::kSide) + 0.5) / ColourPalette::kSide;
    }
}

// Needs at least three corners, and the first three must not lie on one line, since they alone
// give the normal for the whole face.
void Mesh::AddFace(const std::vector<Vec3>& corners, uint32_t colour, int cell)
{
    const Vec3 normal = Normalised(Cross(Sub(corners[1], corners[0]), Sub(corners[2], corners[0])));
    double u = 0.0;
    double v = 0.0;
    PaletteCell(cell, u, v);
    const auto first = static_cast<uint32_t>(vertices.size());
    for (const Vec3& corner : corners)
        vertices.push_back(MeshVertex{corner, normal, colour, u, v});
    // A fan from the first corner: four corners give the triangles 0-1-2 and 0-2-3. This covers
    // the polygon properly only when it is convex.
    for (uint32_t i = 1; i + 1 < corners.size(); ++i)
    {
        indices.push_back(first);
        indices.push_back(first + i);
        indices.push_back(first + i + 1);
    }
}

// Takes the corners by value because it may reverse them. Only the sign of the normal's y is used,
// so it need not have length 1.
void Mesh::AddFlatFace(std::vector<Vec3> corners, uint32_t colour, int cell)
{
    const Vec3 normal = Cross(Sub(corners[1], corners[0]), Sub(corners[2], corners[0]));
    if (normal.y < 0.0)
        std::reverse(corners.begin(), corners.end());
    AddFace(corners, colour, cell);
}

void Mesh::AddPrism(const std::vector<Vec3>& outline, double y0, double y1, uint32_t sideColour, int sideCell,
                    uint32_t topColour, int topCell, double topScale, bool bottom, bool cap)
{
    const Vec3 c = Centre(outline);
    const std::size_t n = outline.size();
    std::vector<Vec3> top;
    std::vector<Vec3> base;
    for (const Vec3& p : outline)
    {
        // Each corner moves along its line to the centre: with a scale of 0.5, one 2 away ends up
        // 1 away.
        top.push_back(Vec3{c.x + (p.x - c.x) * topScale, y1, c.z + (p.z - c.z) * topScale});
        base.push_back(Vec3{p.x, y0, p.z});
    }
    for (std::size_t i = 0; i < n; ++i)
    {
        const std::size_t j = (i + 1) % n;
        // Runs along the base edge and back along the top one, which makes the side face outwards
        // for an outline that is counter-clockwise from above.
        AddFace({base[i], base[j], top[j], top[i]}, sideColour, sideCell);
    }
    // The outline runs counter-clockwise seen from above, so the top faces up as it stands and
    // the bottom is wound the other way.
    if (cap)
        AddFace(top, topColour, topCell);
    if (bottom)
    {
        std::vector<Vec3> downward(base.rbegin(), base.rend());
        AddFace(downward, sideColour, sideCell);
    }
}

void Mesh::AddBox(double x, double y0, double z, double sx, double sy, double sz, uint32_t colour, int cell)
{
    const double hx = sx / 2.0;
    const double hz = sz / 2.0;
    // The four corners are listed counter-clockwise seen from above, as AddPrism requires; their y
    // of 0 is not used.
    AddPrism({{x - hx, 0, z - hz}, {x - hx, 0, z + hz}, {x + hx, 0, z + hz}, {x + hx, 0, z - hz}}, y0, y0 + sy,
             colour, cell, colour, cell);
}

// Adds the sloping sides only; the outline itself is left open.
void Mesh::AddPyramid(const std::vector<Vec3>& outline, double y0, double apex, uint32_t colour, int cell)
{
    const Vec3 c = Centre(outline);
    const Vec3 top{c.x, apex, c.z};
    for (std::size_t i = 0; i < outline.size(); ++i)
    {
        const Vec3& a = outline[i];
        const Vec3& b = outline[(i + 1) % outline.size()];
        // With the apex below, the same corner order would face inwards, so it is reversed.
        if (apex >= y0)
            AddFace({Vec3{a.x, y0, a.z}, Vec3{b.x, y0, b.z}, top}, colour, cell);
        else
            AddFace({top, Vec3{b.x, y0, b.z}, Vec3{a.x, y0, a.z}}, colour, cell);
    }
}

void Mesh::Append(const Mesh& other, const Vec3& offset)
{
    // Taken before the copies are added: with 24 vertices present, index 5 of the other mesh
    // becomes 29. Normals stay as they are, since moving a mesh does not turn it.
    const auto first = static_cast<uint32_t>(vertices.size());
    for (MeshVertex vertex : other.vertices)
    {
        vertex.position.x += offset.x;
        vertex.position.y += offset.y;
        vertex.position.z += offset.z;
        vertices.push_back(vertex);
    }
    for (uint32_t index : other.indices)
        indices.push_back(first + index);
}

std::vector<Vec3> RegularOutline(int corners, double radius, double cx, double cz, double angle)
{
    std::vector<Vec3> outline;
    for (int i = 0; i < corners; ++i)
    {
        // Turning from +x towards -z: counter-clockwise seen from above (y up).
        const double a = angle + 2.0 * 3.14159265358979323846 * i / corners;
        // With four corners, radius 1 and angle 0 the (x, z) pairs are (1, 0), (0, -1), (-1, 0)
        // and (0, 1).
        outline.push_back(Vec3{cx + radius * std::cos(a), 0.0, cz - radius * std::sin(a)});
    }
    return outline;
}

std::string FormatNumber(double value)
{
    // Four decimals are finer than any model needs; -0 is written as 0.
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    // Trims zeros from the end and then a bare point: 2.5000 becomes 2.5 and 10.0000 becomes 10,
    // the point having stopped the trimming before the whole part.
    std::string result = text;
    while (!result.empty() && result.back() == '0')
        result.pop_back();
    if (!result.empty() && result.back() == '.')
        result.pop_back();
    // A small negative such as -0.00001 prints as -0.0000 and is trimmed to -0.
    return result == "-0" ? "0" : result;
}

std::string WriteGeometrySource(const std::string& name, const std::string& group, const Mesh& mesh)
{
    // Positions, normals and texture coordinates: the scene renderer takes colours from the
    // textures alone, so the meshes carry no vertex colours.
    std::string out = "{\"group\": \"" + group + "\", \"name\": \"" + name + "\", \"mask\": 7,\n\"vertices\": [\n";
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i)
    {
        const MeshVertex& v = mesh.vertices[i];
        out += "[" + FormatNumber(v.position.x) + ", " + FormatNumber(v.position.y) + ", " +
               FormatNumber(v.position.z) + ", " + FormatNumber(v.normal.x) + ", " + FormatNumber(v.normal.y) +
               ", " + FormatNumber(v.normal.z) + ", " + FormatNumber(v.u) + ", " +
               FormatNumber(v.v) + "]";
        out += i + 1 < mesh.vertices.size() ? ",\n" : "\n";
    }
    // The meshes are built counter-clockwise seen from outside; the renderer's world is left-handed
    // and keeps faces that run clockwise from where they are seen, so each triangle is turned over.
    out += "],\n\"lists\": [[";
    for (std::size_t i = 0; i < mesh.indices.size(); ++i)
    {
        // Swaps the second and third index of each triangle, so 0, 1, 2 is written as 0, 2, 1. It
        // needs whole triangles, which AddFace provides by adding three indices at a time.
        const std::size_t corner = i % 3 == 0 ? i : i % 3 == 1 ? i + 1 : i - 1;
        out += (i == 0 ? "" : ", ") + std::to_string(mesh.indices[corner]);
    }
    out += "]]}\n";
    return out;
}
