/*
 * Turns the manifest's texture list into package records and describes such a record for the dump.
 * BuildTextures checks an entry, hashes its names, reads the image file and keeps the file's bytes
 * unchanged once DecodeTextureImage accepts them; the decoded pixels are dropped. DumpTexture runs
 * the same decoder over the stored bytes and takes the wording for its line from the two helpers.
 * Both stop at the first fault and return false with a message; the builder's message also carries
 * the manifest's name and a line.
 */
#include "Packer/TextureSource.h"

#include "Core/HashedName.h"
#include "Render/TextureImage.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>

namespace
{
// Judges by the leading signature alone. TGA has no signature at its start, so it is the answer
// for whatever matches nothing else, which holds only for bytes the decoder has already accepted;
// DumpTexture therefore decodes first. The size tests come before the comparisons to keep them
// inside the buffer.
const char* ImageKind(const uint8_t* bytes, size_t size)
{
    if (size >= 4 && std::memcmp(bytes, "DDS ", 4) == 0)
    {
        return "DDS";
    }
    if (size >= 8 && std::memcmp(bytes, "\x89PNG\r\n\x1A\n", 8) == 0)
    {
        return "PNG";
    }
    if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
    {
        return "JPEG";
    }
    return "TGA";
}

// Rgba8 leaves the switch and shares the final return, so a value without a case of its own also
// prints as RGBA.
const char* FormatName(TexelFormat format)
{
    switch (format)
    {
    case TexelFormat::Grey8:
        return "grey";
    case TexelFormat::GreyAlpha8:
        return "grey and alpha";
    case TexelFormat::Rgba8:
        break;
    }
    return "RGBA";
}
} // namespace

bool BuildTextures(const std::string& manifest, const std::string& folder, const SourceNode& list,
                   PackageSection& section, SourceError& error)
{
    section.type = 0;
    if (list.kind != SourceNode::Kind::Array)
    {
        error = SourceError{manifest, list.line, "\"textures\" is an array"};
        return false;
    }
    // Keyed by the group and name hashes together, so one name may stand in two groups. The value
    // is the line of the first definition, for the duplicate message.
    std::map<std::pair<uint64_t, uint64_t>, int> seen;
    for (const SourceNode& item : list.elements)
    {
        const SourceNode* texture = item.Find("texture");
        const SourceNode* source = item.Find("source");
        const SourceNode* group = item.Find("group");
        // The member count must match exactly, which is how unknown keys are refused: with a group
        // 3 members are expected, so one stray key makes 4 and fails.
        const size_t known = 2 + (group != nullptr ? 1 : 0);
        if (item.kind != SourceNode::Kind::Object || texture == nullptr || texture->kind != SourceNode::Kind::String ||
            texture->text.empty() || source == nullptr || source->kind != SourceNode::Kind::String ||
            (group != nullptr && group->kind != SourceNode::Kind::String) || item.members.size() != known)
        {
            error = SourceError{manifest, item.line,
                                "a texture is {\"texture\": name, \"source\": image file, \"group\": name (optional)}"};
            return false;
        }
        PackageRecord record;
        record.resourceId = HashText(texture->text.c_str());
        // Absent or "" is group 0, where every lookup ends.
        record.groupId = group != nullptr && !group->text.empty() ? HashText(group->text.c_str()) : 0;
        // On a duplicate emplace changes nothing and returns the earlier entry, whose line the
        // message quotes.
        auto [where, added] = seen.emplace(std::make_pair(record.groupId, record.resourceId), item.line);
        if (!added)
        {
            error = SourceError{manifest, item.line,
                                "texture \"" + texture->text + "\" is already defined in this group at line " +
                                    std::to_string(where->second)};
            return false;
        }
        // A relative name is appended to the folder as it stands, so the folder must end in its
        // separator.
        const std::string path = !source->text.empty() && source->text[0] == '/' ? source->text : folder + source->text;
        std::ifstream in(path, std::ios::binary);
        if (!in)
        {
            error = SourceError{manifest, source->line, "cannot read the image \"" + source->text + "\""};
            return false;
        }
        record.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        DecodedImage image;
        // The size is tested before it is narrowed: otherwise a file of 4 GiB and 10 bytes would
        // reach the decoder as 10 bytes.
        if (record.bytes.size() > UINT32_MAX ||
            !DecodeTextureImage(record.bytes.data(), uint32_t(record.bytes.size()), image))
        {
            error = SourceError{manifest, source->line,
                                "\"" + source->text + "\" is not an image the game reads (PNG, TGA, JPEG, or DDS "
                                                      "in DXT1 or uncompressed)"};
            return false;
        }
        section.records.push_back(std::move(record));
    }
    return true;
}

// Treats everything from the reader's cursor to the end as the image. The text is written only
// after decoding succeeds, so a refused image leaves the output untouched.
bool DumpTexture(ByteReader& record, std::ostream& out, std::string& problem)
{
    const uint8_t* bytes = record.GetData() + record.GetCursor();
    const uint32_t size = uint32_t(record.Remaining());
    DecodedImage image;
    if (!DecodeTextureImage(bytes, size, image))
    {
        problem = "the texture's image cannot be read";
        return false;
    }
    out << "    image: " << ImageKind(bytes, size) << " " << image.width << " x " << image.height << ", "
        << FormatName(image.format) << ", " << image.levels.size() << " levels\n";
    return true;
}
