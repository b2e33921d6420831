/*
 * Turns JSON descriptions of materials into 80-byte records of a package section, and prints such
 * records back as text. BuildMaterials checks the outer shape of a file and hands each item to
 * BuildMaterial, which checks its fields, fills in defaults and writes them in a fixed order.
 * DumpMaterial goes the other way through the game's Material class. Both directions share
 * kMapKeys, whose order is the order of the texture hashes in a record. The first fault ends the
 * work with false and a message.
 */
#include "Packer/MaterialSource.h"

#include "Core/HashedName.h"
#include "Packer/PackageDump.h"
#include "Packer/RecordBytes.h"
#include "Render/Material.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <utility>

namespace
{
// The index of a key here is the place of its hash in the record and the map number asked of
// Material in the dump, so the order is part of the format.
const char* const kMapKeys[kMaterialMapCount] = {"diffuse", "specular", "shininess", "opacity", "self_illumination"};

// False for a missing node and for anything but an array of exactly two numbers. The first number
// may already be stored when the second fails, so a caller must drop the value on false.
bool ReadPair(const SourceNode* node, Vector2& value)
{
    return node != nullptr && node->kind == SourceNode::Kind::Array && node->elements.size() == 2 &&
           ReadFloat(node->elements[0], value.x) && ReadFloat(node->elements[1], value.y);
}

// {"scale": [x, y]?, "offset": [x, y]?}
bool ReadTransform(const SourceNode& node, Vector2& scale, Vector2& offset)
{
    if (node.kind != SourceNode::Kind::Object)
    {
        return false;
    }
    // Looks at the keys first, so that a misspelt one is an error and does not quietly leave the
    // default in place.
    for (const SourceMember& member : node.members)
    {
        if (member.first != "scale" && member.first != "offset")
        {
            return false;
        }
    }
    const SourceNode* scaleNode = node.Find("scale");
    const SourceNode* offsetNode = node.Find("offset");
    // A part that is absent leaves the caller's value alone: {"offset": [0.5, 0]} keeps the scale
    // of 1, 1 that BuildMaterial starts with.
    return (scaleNode == nullptr || ReadPair(scaleNode, scale)) && (offsetNode == nullptr || ReadPair(offsetNode, offset));
}

// A number, or a number in a string ("0x88").
bool ReadFlags(const SourceNode& node, uint32_t& value)
{
    uint64_t parsed = 0;
    if (node.kind == SourceNode::Kind::String)
    {
        char* end = nullptr;
        // Base 0 takes the base from the prefix: "0x88" is 136, "12" is 12 and "010" is 8. The end
        // pointer must reach the terminator, so "0x88z" is refused.
        parsed = std::strtoull(node.text.c_str(), &end, 0);
        if (node.text.empty() || *end != '\0')
        {
            return false;
        }
    }
    else if (node.kind == SourceNode::Kind::Integer && node.integerValue >= 0)
    {
        parsed = uint64_t(node.integerValue);
    }
    else if (node.kind == SourceNode::Kind::Unsigned)
    {
        parsed = node.unsignedValue;
    }
    else
    {
        return false;
    }
    value = uint32_t(parsed);
    // The range is checked on all 64 bits. 0x100000000 would pass if the cut-down value were
    // tested, as its low 32 bits are 0. The value is stored even when the answer is false.
    return parsed <= 0xFFF;
}

// Checks one item completely before it touches the record, so a refused item leaves the record as
// it came. Only the hashes of the name and group are kept, not their text.
bool BuildMaterial(const std::string& file, const SourceNode& item, PackageRecord& record, SourceError& error)
{
    static const char* const kKeys[] = {"name", "group", "flags", "uv", "opacity_uv", "maps", "shininess"};
    const SourceNode* name = item.Find("name");
    const SourceNode* group = item.Find("group");
    if (item.kind != SourceNode::Kind::Object || name == nullptr || name->kind != SourceNode::Kind::String ||
        name->text.empty() || (group != nullptr && group->kind != SourceNode::Kind::String))
    {
        error = SourceError{file, item.line,
                            "a material is {\"name\", \"group\"?, \"flags\"?, \"uv\"?, \"opacity_uv\"?, \"maps\"?, "
                            "\"shininess\"?}"};
        return false;
    }
    for (const SourceMember& member : item.members)
    {
        bool known = false;
        for (const char* key : kKeys)
        {
            known = known || member.first == key;
        }
        if (!known)
        {
            error = SourceError{file, member.second.line, "\"" + member.first + "\" is not a field of a material"};
            return false;
        }
    }
    uint32_t flags = 0;
    if (const SourceNode* node = item.Find("flags"); node != nullptr && !ReadFlags(*node, flags))
    {
        error = SourceError{file, node->line, "\"flags\" is a render-state word from 0 to 0xFFF"};
        return false;
    }
    // Scale and offset by turns, for "uv" and then "opacity_uv", starting as scale 1 and offset 0.
    // Transform t fills places 2t and 2t + 1, so "opacity_uv" goes to 2 and 3.
    Vector2 transforms[4] = {{1.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}};
    const char* const transformKeys[2] = {"uv", "opacity_uv"};
    for (int t = 0; t < 2; ++t)
    {
        const SourceNode* node = item.Find(transformKeys[t]);
        if (node != nullptr && !ReadTransform(*node, transforms[2 * t], transforms[2 * t + 1]))
        {
            error = SourceError{file, node->line,
                                std::string("\"") + transformKeys[t] +
                                    "\" is {\"scale\": [x, y]?, \"offset\": [x, y]?} of numbers"};
            return false;
        }
    }
    // A map that the source does not name is written as 0.
    uint64_t textures[kMaterialMapCount] = {};
    if (const SourceNode* maps = item.Find("maps"))
    {
        if (maps->kind != SourceNode::Kind::Object)
        {
            error = SourceError{file, maps->line, "\"maps\" is {\"diffuse\": texture name, ...}"};
            return false;
        }
        for (const SourceMember& member : maps->members)
        {
            // The count itself, one past the last index, means that no key matched.
            uint32_t index = kMaterialMapCount;
            for (uint32_t i = 0; i < kMaterialMapCount; ++i)
            {
                index = member.first == kMapKeys[i] ? i : index;
            }
            if (index == kMaterialMapCount)
            {
                error = SourceError{file, member.second.line,
                                    "\"" + member.first +
                                        "\" is not a map: diffuse, specular, shininess, opacity or self_illumination"};
                return false;
            }
            if (member.second.kind != SourceNode::Kind::String || member.second.text.empty())
            {
                error = SourceError{file, member.second.line, "a map is named by its texture's name"};
                return false;
            }
            // Only the hash is stored, and whether a texture of that name exists is not checked
            // here.
            textures[index] = HashedName(member.second.text.c_str()).Value();
        }
    }
    float shininess = 0.0f;
    if (const SourceNode* node = item.Find("shininess"); node != nullptr && !ReadFloat(*node, shininess))
    {
        error = SourceError{file, node->line, "\"shininess\" is a number"};
        return false;
    }

    // The order and widths must stay those that Material::Read takes: 4 bytes of flags, 4 pairs of
    // floats (32), 5 hashes (40) and the shininess (4) make the 80 bytes that DumpMaterial insists
    // on.
    std::vector<uint8_t>& b = record.bytes;
    b.clear();
    PutU32(b, flags);
    for (const Vector2& value : transforms)
    {
        PutFloat(b, value.x);
        PutFloat(b, value.y);
    }
    for (uint64_t texture : textures)
    {
        PutU64(b, texture);
    }
    PutFloat(b, shininess);
    record.resourceId = HashedName(name->text.c_str()).Value();
    // A missing group and an empty one both mean group 0; the empty text is not hashed.
    record.groupId = group != nullptr && !group->text.empty() ? HashedName(group->text.c_str()).Value() : 0;
    return true;
}

std::string Pair(const Vector2& value)
{
    std::string text = "[";
    text.append(DumpNumber(value.x)).append(", ").append(DumpNumber(value.y));
    return text.append("]");
}
} // namespace

bool BuildMaterials(const std::string& file, const SourceNode& root, PackageSection& section, SourceError& error)
{
    section.type = 2;
    const SourceNode* list = root.Find("materials");
    if (root.kind != SourceNode::Kind::Object || list == nullptr || list->kind != SourceNode::Kind::Array ||
        root.members.size() != 1)
    {
        error = SourceError{file, root.line, "a material file is {\"materials\": [...]}"};
        return false;
    }
    // Starts with the records already in the section, because the manifest builder passes the same
    // section for each file of a list. A name repeated in a second file is caught as well; the
    // same name in another group is allowed.
    std::set<std::pair<uint64_t, uint64_t>> seen;
    for (const PackageRecord& earlier : section.records)
    {
        seen.insert({earlier.groupId, earlier.resourceId});
    }
    for (const SourceNode& item : list->elements)
    {
        PackageRecord record;
        if (!BuildMaterial(file, item, record, error))
        {
            return false;
        }
        if (!seen.insert({record.groupId, record.resourceId}).second)
        {
            error = SourceError{file, item.line, "a material of this name is already in its group"};
            return false;
        }
        // Materials accepted before a later fault stay in the section, so a caller must discard
        // the section on false.
        section.records.push_back(std::move(record));
    }
    return true;
}

bool DumpMaterial(ByteReader& record, const NameBook& names, std::ostream& out, std::string& problem)
{
    if (record.GetSize() != kMaterialRecordSize)
    {
        problem = "a material record is " + std::to_string(record.GetSize()) + " bytes long, not 80";
        return false;
    }
    // The game's own reader, so the dump shows what the game takes from the bytes.
    Material material(0);
    Vector<DeferredReference> textures;
    material.Read(record, textures);
    const uint32_t flags = material.GetFlags();
    // At least three digits, as the sources write the word. A full 32-bit value takes ten
    // characters and the terminator, which still fits.
    char word[16];
    std::snprintf(word, sizeof(word), "0x%03X", flags);
    // The word is packed from the low end in widths of 3, 2, 2, 3 and 2 bits, 12 in all, hence the
    // limit of 0xFFF in the sources. 0x88 has bits 3 and 7 set and shows cull 1, depth 1 and zero
    // for the rest.
    out << "    material: flags " << word << " (blend " << (flags & 7u) << ", cull " << ((flags >> 3) & 3u)
        << ", fill " << ((flags >> 5) & 3u) << ", depth " << ((flags >> 7) & 7u) << ", colour write "
        << ((flags >> 10) & 3u) << "), shininess " << DumpNumber(material.GetShininess()) << "\n";
    out << "      uv scale " << Pair(material.GetDiffuseSpecularUVScale()) << ", offset "
        << Pair(material.GetDiffuseSpecularUVOffset()) << "; opacity uv scale "
        << Pair(material.GetOpacityUVScale()) << ", offset " << Pair(material.GetOpacityUVOffset()) << "\n";
    // The reader lists each texture with the slot it is meant for, not with a map number.
    // Comparing slots finds the map again, and HasMap must come first because GetMap is followed
    // at once.
    for (const DeferredReference& texture : textures)
    {
        for (uint32_t i = 0; i < kMaterialMapCount; ++i)
        {
            if (material.HasMap(i) && material.GetMap(i)->GetTextureSlot() == texture.slot)
            {
                out << "      " << kMapKeys[i] << ": " << names.Describe(texture.resourceId) << "\n";
            }
        }
    }
    return true;
}
