/*
 * Turns one parsed JSON mesh into the bytes of a package record. The attribute mask decides how
 * many values each vertex has and how they are read, so it is checked before the vertices. These
 * are converted into a separate buffer while the bounds of the positions are gathered, because the
 * bounds and counts come first in the record. The triangle lists follow, with each index checked
 * against the vertex count. CheckGeometryRecord then examines the finished bytes, and only after
 * that are the ids set.
 */
#include "Packer/GeometrySource.h"

#include "Core/HashedName.h"
#include "Packer/RecordBytes.h"
#include "Render/Geometry.h"
#include "Render/GeometrySectionLoader.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{
// Reads a colour given as a number or as a string. Base 0 lets strtoul take the base from the
// prefix: "0xFF" and "255" both give 255, while "010" is octal and gives 8. The result in value
// counts only when the function returns true.
bool ReadColour(const SourceNode& node, uint32_t& value)
{
    if (node.kind == SourceNode::Kind::String)
    {
        char* end = nullptr;
        const unsigned long parsed = std::strtoul(node.text.c_str(), &end, 0);
        value = uint32_t(parsed);
        // end must have reached the terminator, so a string with trailing characters such as
        // "0xFFzz" is refused, and an empty one is refused as well.
        return !node.text.empty() && *end == '\0' && parsed <= 0xFFFFFFFFul;
    }
    if ((node.kind == SourceNode::Kind::Integer && node.integerValue >= 0 && node.integerValue <= 0xFFFFFFFFll) ||
        (node.kind == SourceNode::Kind::Unsigned && node.unsignedValue <= 0xFFFFFFFFull))
    {
        value = uint32_t(node.kind == SourceNode::Kind::Integer ? uint64_t(node.integerValue) : node.unsignedValue);
        return true;
    }
    return false;
}

// Reads exactly three numbers; a null node, as Find returns for an absent member, gives false.
// After a failure on a later element the earlier ones are already overwritten, so the caller must
// not go on with point.
bool ReadPoint(const SourceNode* node, float (&point)[3])
{
    if (node == nullptr || node->kind != SourceNode::Kind::Array || node->elements.size() != 3)
    {
        return false;
    }
    for (int i = 0; i < 3; ++i)
    {
        if (!ReadFloat(node->elements[size_t(i)], point[i]))
        {
            return false;
        }
    }
    return true;
}
} // namespace

bool BuildGeometryRecord(const std::string& file, const SourceNode& root, PackageRecord& record, SourceError& error)
{
    const SourceNode* group = root.Find("group");
    const SourceNode* name = root.Find("name");
    const SourceNode* mask = root.Find("mask");
    const SourceNode* box = root.Find("box");
    const SourceNode* vertices = root.Find("vertices");
    const SourceNode* lists = root.Find("lists");
    if (root.kind != SourceNode::Kind::Object || name == nullptr || name->kind != SourceNode::Kind::String ||
        name->text.empty() || (group != nullptr && group->kind != SourceNode::Kind::String) || mask == nullptr ||
        vertices == nullptr || vertices->kind != SourceNode::Kind::Array ||
        (lists != nullptr && lists->kind != SourceNode::Kind::Array))
    {
        error = SourceError{file, root.line,
                            "a geometry is {\"name\", \"group\"?, \"mask\", \"box\"?, \"vertices\": [...], \"lists\"?: [...]}"};
        return false;
    }
    // Only the sign of an Integer is tested here. The test against the attribute bits below sets
    // the upper limit for both kinds.
    const bool maskIsNumber = (mask->kind == SourceNode::Kind::Integer && mask->integerValue >= 0) ||
                              mask->kind == SourceNode::Kind::Unsigned;
    // For a mask of another kind this picks up the unused default of unsignedValue, which does no
    // harm because maskIsNumber is then false.
    const uint64_t maskValue = mask->kind == SourceNode::Kind::Integer ? uint64_t(mask->integerValue) : mask->unsignedValue;
    if (!maskIsNumber || (maskValue & ~uint64_t(kVertexAttributeBits)) != 0)
    {
        error = SourceError{file, mask->line, "\"mask\" is a number from 0 to 63"};
        return false;
    }
    const uint32_t attributeMask = uint32_t(maskValue);
    // With 65536 vertices the highest index is 65535, the largest that 16 bits hold. The two-byte
    // index writes below rely on this limit.
    if (vertices->elements.size() > 65536)
    {
        error = SourceError{file, vertices->line, "a geometry has at most 65536 vertices (its indices are 16-bit)"};
        return false;
    }

    // Values per vertex in layout order: positions, normals, colour set 0, texture coordinates 0 and 1.
    const uint32_t kinds[5] = {kVertexPositions, kVertexNormals, kVertexColours0, kVertexTextureCoordinates0,
                               kVertexTextureCoordinates1};
    // Runs parallel to kinds: widths[k] is the number of source values for the attribute kinds[k].
    // A colour is one value, not four.
    const size_t widths[5] = {3, 3, 1, 2, 2};
    size_t valueCount = 0;
    for (int k = 0; k < 5; ++k)
    {
        // With positions, normals and texture coordinates 0 in the mask this adds up to 3 + 3 + 2
        // = 8 values per vertex.
        valueCount += (attributeMask & kinds[k]) != 0 ? widths[k] : 0;
    }

    std::vector<uint8_t> vertexBytes;
    // The bounds start inverted so that ordinary coordinates replace them. For x values 2 and then
    // -1, the range goes from 2..2 to -1..2. Without positions in the mask the start values stay
    // unless a box is given.
    float minimum[3] = {1e30f, 1e30f, 1e30f};
    float maximum[3] = {-1e30f, -1e30f, -1e30f};
    for (const SourceNode& vertex : vertices->elements)
    {
        if (vertex.kind != SourceNode::Kind::Array || vertex.elements.size() != valueCount)
        {
            error = SourceError{file, vertex.line,
                                "a vertex has " + std::to_string(valueCount) + " values for mask " +
                                    std::to_string(attributeMask)};
            return false;
        }
        // Runs through the vertex's values across all its attributes, while i restarts for each
        // attribute and serves as the axis for the bounds. The size check above keeps it in range.
        size_t at = 0;
        for (int k = 0; k < 5; ++k)
        {
            if ((attributeMask & kinds[k]) == 0)
            {
                continue;
            }
            for (size_t i = 0; i < widths[k]; ++i, ++at)
            {
                const SourceNode& value = vertex.elements[at];
                if (kinds[k] == kVertexColours0)
                {
                    uint32_t colour = 0;
                    if (!ReadColour(value, colour))
                    {
                        error = SourceError{file, value.line, "a colour is 0xAARRGGBB, as a number or a string"};
                        return false;
                    }
                    PutU32(vertexBytes, colour);
                    continue;
                }
                float f = 0.0f;
                if (!ReadFloat(value, f))
                {
                    error = SourceError{file, value.line, "a vertex value is a number"};
                    return false;
                }
                if (kinds[k] == kVertexPositions)
                {
                    minimum[i] = f < minimum[i] ? f : minimum[i];
                    maximum[i] = f > maximum[i] ? f : maximum[i];
                }
                PutFloat(vertexBytes, f);
            }
        }
    }
    // A box in the source replaces the gathered bounds, and both of its points are required. This
    // has to come after the vertex loop, which would otherwise go on changing the given values.
    if (box != nullptr &&
        (box->kind != SourceNode::Kind::Object || !ReadPoint(box->Find("min"), minimum) ||
         !ReadPoint(box->Find("max"), maximum)))
    {
        error = SourceError{file, box->line, "\"box\" is {\"min\": [x, y, z], \"max\": [x, y, z]}"};
        return false;
    }

    // Nothing has touched the record up to here, so a mistake in the mask, the vertices or the box
    // leaves it as it was. A later one may leave it partly written.
    std::vector<uint8_t>& b = record.bytes;
    b.clear();
    for (int i = 0; i < 8; ++i)
    {
        b.push_back(0); // not read by the game
    }
    for (float f : minimum)
    {
        PutFloat(b, f);
    }
    for (float f : maximum)
    {
        PutFloat(b, f);
    }
    PutU32(b, uint32_t(vertices->elements.size()));
    PutU32(b, lists != nullptr ? uint32_t(lists->elements.size()) : 0);
    PutU32(b, attributeMask);
    b.insert(b.end(), vertexBytes.begin(), vertexBytes.end());
    if (lists != nullptr)
    {
        for (const SourceNode& list : lists->elements)
        {
            // An empty list passes, since 0 % 3 is 0, and is written as a count of 0.
            if (list.kind != SourceNode::Kind::Array || list.elements.size() % 3 != 0)
            {
                error = SourceError{file, list.line, "a triangle list is an array of indices, three per triangle"};
                return false;
            }
            // The count is in triangles, not indices: a list of 6 indices is written as 2.
            PutU32(b, uint32_t(list.elements.size() / 3));
            for (const SourceNode& index : list.elements)
            {
                const bool isIndex = (index.kind == SourceNode::Kind::Integer && index.integerValue >= 0 &&
                                      uint64_t(index.integerValue) < vertices->elements.size()) ||
                                     (index.kind == SourceNode::Kind::Unsigned &&
                                      index.unsignedValue < vertices->elements.size());
                if (!isIndex)
                {
                    error = SourceError{file, index.line, "an index names no vertex of this geometry"};
                    return false;
                }
                const uint64_t value = index.kind == SourceNode::Kind::Integer ? uint64_t(index.integerValue)
                                                                                : index.unsignedValue;
                // The low byte goes first: index 258 is written as 2, 1. The check above keeps the
                // value below the vertex count, so two bytes are enough.
                b.push_back(uint8_t(value));
                b.push_back(uint8_t(value >> 8));
            }
        }
    }
    GeometryRecordHeader header;
    // A null result means that the record is accepted. The header is filled only because the check
    // asks for one; it is not used afterwards.
    if (const char* problem = CheckGeometryRecord(b.data(), b.size(), header))
    {
        error = SourceError{file, root.line, problem};
        return false;
    }
    record.resourceId = HashText(name->text.c_str());
    // An absent group and an empty one both give group id 0.
    record.groupId = group != nullptr && !group->text.empty() ? HashText(group->text.c_str()) : 0;
    return true;
}
