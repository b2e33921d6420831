// Flat-shaded low-poly meshes: every face has its own vertices, one normal and one colour, and the
// texture coordinates of one cell of the model's palette texture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Vec3
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

struct MeshVertex
{
    Vec3 position;
    Vec3 normal;
    uint32_t colour = 0xFFFFFFFF; // 0xAARRGGBB
    double u = 0.0;
    double v = 0.0;
};

struct Mesh
{
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices; // one triangle list

    // A convex polygon, corners counter-clockwise seen from the side it faces.
    void AddFace(const std::vector<Vec3>& corners, uint32_t colour, int cell);
    // A polygon lying flat, wound to face up whichever way its corners run.
    void AddFlatFace(std::vector<Vec3> corners, uint32_t colour, int cell);
    // A prism over a convex outline in the x-z plane (counter-clockwise seen from above), from y0 up
    // to y1; the top may be narrowed by topScale towards its centre, which makes a frustum. Caps
    // that another part covers are left out.
    void AddPrism(const std::vector<Vec3>& outline, double y0, double y1, uint32_t sideColour, int sideCell,
                  uint32_t topColour, int topCell, double topScale = 1.0, bool bottom = true, bool top = true);
    // A box centred on (x, z) standing on y0.
    void AddBox(double x, double y0, double z, double sx, double sy, double sz, uint32_t colour, int cell);
    // A pyramid over a convex outline with its apex above (or below) the outline's centre.
    void AddPyramid(const std::vector<Vec3>& outline, double y0, double apex, uint32_t colour, int cell);
    void Append(const Mesh& other, const Vec3& offset);
};

// A regular polygon in the x-z plane around (cx, cz), first corner at the given angle (radians).
std::vector<Vec3> RegularOutline(int corners, double radius, double cx, double cz, double angle = 0.0);

// The cell's centre in a palette texture of 8 × 8 cells.
void PaletteCell(int cell, double& u, double& v);

// The colours of meshes that a palette texture colours: the scene renderer takes a face's colour
// from its diffuse texture, never from its vertex colours, so each colour gets a cell of its own.
struct ColourPalette
{
    static constexpr int kSide = 16; // cells per row and per column
    std::vector<uint32_t> colours;   // 0xAARRGGBB, at most kSide × kSide
    // The colour's cell, added when new; a colour beyond the last cell takes the nearest one held.
    int CellOf(uint32_t colour);
};
// Points every vertex at the cell of its own colour.
void Palettise(Mesh& mesh, ColourPalette& palette);

// The geometry source the packer reads (positions, normals, colours, texture coordinates).
std::string WriteGeometrySource(const std::string& name, const std::string& group, const Mesh& mesh);
// A number as the sources write it: the same text for the same value on every build.
std::string FormatNumber(double value);
