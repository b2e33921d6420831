/*
 * Reads the movie container into a MovieData and writes one back out. ReadMovieFile takes the
 * header, the script and the assets in file order, checking each size against the bytes left
 * before using it, and calls one helper for each payload layout. Rules that span assets, such as
 * an image needing its atlas page, wait until the whole table is in. WriteMovieFile puts out the
 * same fields in the same order, so a change to the layout has to be made on both sides. The
 * lookups at the top of the public part search the finished asset list.
 */
#include "Movie/MovieFile.h"

#include "Core/ByteReader.h"
#include "Movie/FontFaceCheck.h"

#include <cmath>
#include <cstring>

namespace
{
const char kMagic[4] = {'V', 'M', 'O', 'V'};
constexpr uint16_t kVersion = 1;
// The u16 kind, u16 name length and u32 payload size before each name: 2 + 2 + 4 bytes.
constexpr size_t kAssetHeaderSize = 8;
// Four floats and four colour bytes: 16 + 4.
constexpr uint32_t kRectanglePayloadSize = 20;
// A u32 page number and eight floats: 4 + 32.
constexpr uint32_t kImagePayloadSize = 36;
// Page, scale, width and height as u32; the texels follow.
constexpr uint32_t kAtlasHeaderSize = 16;

// Returns false so a caller can set the reason and leave in one statement.
bool Fail(std::string& error, const char* reason)
{
    error = reason;
    return false;
}

bool ReadRectangle(ByteReader& reader, MovieRectangle& rectangle)
{
    reader.ReadFloat(rectangle.x);
    reader.ReadFloat(rectangle.y);
    reader.ReadFloat(rectangle.width);
    reader.ReadFloat(rectangle.height);
    reader.ReadByte(rectangle.red);
    reader.ReadByte(rectangle.green);
    reader.ReadByte(rectangle.blue);
    reader.ReadByte(rectangle.alpha);
    const float values[] = {rectangle.x, rectangle.y, rectangle.width, rectangle.height};
    for (float value : values)
    {
        // Infinities and NaN are refused along with anything beyond ten million either way, so
        // later sums of position and size stay finite.
        if (!std::isfinite(value) || std::fabs(value) > 1.0e7f)
        {
            return false;
        }
    }
    // A size of zero passes; only negative sizes are refused.
    return !reader.HasFailed() && rectangle.width >= 0.0f && rectangle.height >= 0.0f;
}

bool IsSaneCoordinate(float value)
{
    return std::isfinite(value) && std::fabs(value) <= 1.0e7f;
}

bool ReadImage(ByteReader& reader, MovieImage& image)
{
    reader.ReadU32(image.page);
    float* const values[] = {&image.x,  &image.y,  &image.width, &image.height,
                             &image.u0, &image.v0, &image.u1,    &image.v1};
    for (float* value : values)
    {
        // A bad value leaves the reader in the middle of the payload, which does no harm because
        // the caller then gives up the whole file.
        reader.ReadFloat(*value);
        if (!IsSaneCoordinate(*value))
        {
            return false;
        }
    }
    // Only the outer ends are compared with 0 and 1; with u0 <= u1 and v0 <= v1 that bounds all
    // four.
    const bool unitRange = image.u0 >= 0.0f && image.v0 >= 0.0f && image.u1 <= 1.0f && image.v1 <= 1.0f &&
                           image.u0 <= image.u1 && image.v0 <= image.v1;
    // Only the page number's range is checked here. Whether the page exists is settled after the
    // last asset, since it may come later in the file than the image.
    return !reader.HasFailed() && image.page < kMovieMaxAtlasPages && image.width >= 0.0f &&
           image.height >= 0.0f && unitRange;
}

// bytes is the start of the whole file, because the reader's cursor counts from there. The caller
// has already made sure that payloadSize bytes are left.
bool ReadAtlasPage(ByteReader& reader, uint32_t payloadSize, const uint8_t* bytes, MovieAtlasPage& page)
{
    // Without this the unsigned subtractions below would wrap around.
    if (payloadSize < kAtlasHeaderSize)
    {
        return false;
    }
    reader.ReadU32(page.page);
    reader.ReadU32(page.scale);
    reader.ReadU32(page.width);
    reader.ReadU32(page.height);
    // The texels must fill the rest of the payload exactly: a 2 x 2 page needs 2 * 2 * 4 = 16
    // bytes, so a payload of 32. The product is reached only after both sides have passed their
    // limit.
    if (reader.HasFailed() || page.page >= kMovieMaxAtlasPages || (page.scale != 1 && page.scale != 2) ||
        page.width == 0 || page.height == 0 || page.width > kMovieMaxAtlasSize ||
        page.height > kMovieMaxAtlasSize ||
        uint64_t{page.width} * page.height * 4 != payloadSize - kAtlasHeaderSize)
    {
        return false;
    }
    const uint8_t* texels = bytes + reader.GetCursor();
    page.texels.assign(texels, texels + (payloadSize - kAtlasHeaderSize));
    reader.Skip(payloadSize - kAtlasHeaderSize);
    return true;
}

// Low byte first, whatever the machine's own order: 0x0102 goes out as 02 01.
void PutU16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

void PutFloat(std::vector<uint8_t>& out, float value)
{
    uint32_t bits = 0;
    // Copying the bytes takes the float's bit pattern without breaking the aliasing rules.
    std::memcpy(&bits, &value, sizeof bits);
    PutU32(out, bits);
}
} // namespace

bool MovieAsset::IsOpaqueAt(float px, float py) const
{
    if (kind == kMovieAssetImage)
    {
        // Left and top edges are inside, right and bottom outside: an image at x 10, 20 wide,
        // covers 10 up to but not including 30. The texels are not consulted, so clear parts of
        // the art count too.
        return px >= image.x && py >= image.y && px < image.x + image.width && py < image.y + image.height;
    }
    return kind == kMovieAssetRectangle && rectangle.IsOpaqueAt(px, py);
}

// Returns the first match in file order, which ReadMovieFile relies on to notice duplicates. The
// pointer leads into assets and lasts only until that vector changes.
const MovieAtlasPage* MovieData::FindAtlasPage(uint32_t page, uint32_t scale) const
{
    for (const MovieAsset& asset : assets)
    {
        if (asset.kind == kMovieAssetAtlasPage && asset.atlas.page == page && asset.atlas.scale == scale)
        {
            return &asset.atlas;
        }
    }
    return nullptr;
}

const MovieAsset* MovieData::FindAsset(std::string_view name) const
{
    auto found = assetIndex.find(name);
    // The search goes through assetIndex alone, so an asset added to the vector without an index
    // entry is not found.
    return found != assetIndex.end() ? &assets[found->second] : nullptr;
}

bool ReadMovieFile(const uint8_t* bytes, size_t size, MovieData& data, std::string& error)
{
    ByteReader reader(bytes, size);
    char magic[4] = {};
    uint16_t version = 0;
    uint16_t flags = 0;
    // Everything is gathered here and moved to the caller at the very end, so no failure on the
    // way touches data.
    MovieData read;
    uint32_t scriptSize = 0;
    uint32_t assetCount = 0;
    reader.ReadBytes(magic, sizeof magic);
    reader.ReadU16(version);
    reader.ReadU16(flags);
    reader.ReadU32(read.stageWidth);
    reader.ReadU32(read.stageHeight);
    reader.ReadFloat(read.frameRate);
    reader.ReadU32(read.frameCount);
    reader.ReadU32(scriptSize);
    reader.ReadU32(assetCount);
    // The header is read in one go and checked afterwards; a file too short for it gets the same
    // reason as one with the wrong first four bytes.
    if (reader.HasFailed() || std::memcmp(magic, kMagic, sizeof magic) != 0)
    {
        return Fail(error, "not a movie file");
    }
    if (version != kVersion || flags != 0)
    {
        return Fail(error, "unknown movie file version");
    }
    if (read.stageWidth == 0 || read.stageHeight == 0 || read.stageWidth > kMovieMaxStageSize ||
        read.stageHeight > kMovieMaxStageSize)
    {
        return Fail(error, "bad stage size");
    }
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (!(read.frameRate > 0.0f && read.frameRate <= kMovieMaxFrameRate))
    {
        return Fail(error, "bad frame rate");
    }
    if (read.frameCount == 0 || read.frameCount > kMovieMaxFrameCount)
    {
        return Fail(error, "bad frame count");
    }
    if (scriptSize > kMovieMaxScriptSize || !reader.CanRead(scriptSize))
    {
        return Fail(error, "script runs past the end of the file");
    }
    read.script.assign(reinterpret_cast<const char*>(bytes) + reader.GetCursor(), scriptSize);
    reader.Skip(scriptSize);

    // Each asset takes at least its 8-byte header, so 80 bytes left allow no more than 10 assets.
    // This keeps the reserves below in proportion to the file.
    if (assetCount > kMovieMaxAssetCount || assetCount > reader.Remaining() / kAssetHeaderSize)
    {
        return Fail(error, "bad asset count");
    }
    read.assets.reserve(assetCount);
    read.assetIndex.reserve(assetCount);
    for (uint32_t index = 0; index < assetCount; ++index)
    {
        uint16_t kind = 0;
        uint16_t nameLength = 0;
        uint32_t payloadSize = 0;
        reader.ReadU16(kind);
        reader.ReadU16(nameLength);
        reader.ReadU32(payloadSize);
        // The name is checked before its length is subtracted, so the subtraction cannot wrap.
        // With 10 bytes left and a name of 4, the payload may be at most 6.
        if (reader.HasFailed() || nameLength == 0 || !reader.CanRead(nameLength) ||
            payloadSize > reader.Remaining() - nameLength)
        {
            return Fail(error, "asset runs past the end of the file");
        }
        MovieAsset asset;
        asset.name.assign(reinterpret_cast<const char*>(bytes) + reader.GetCursor(), nameLength);
        reader.Skip(nameLength);
        // The size before the push is the place this asset will take at the end of the loop.
        // Nothing else is pushed in between, and a failure drops the index along with the list.
        if (!read.assetIndex.emplace(asset.name, read.assets.size()).second)
        {
            return Fail(error, "two assets of one name");
        }
        switch (kind)
        {
        case kMovieAssetRectangle:
            if (payloadSize != kRectanglePayloadSize || !ReadRectangle(reader, asset.rectangle))
            {
                return Fail(error, "bad rectangle asset");
            }
            break;
        case kMovieAssetImage:
            if (payloadSize != kImagePayloadSize || !ReadImage(reader, asset.image))
            {
                return Fail(error, "bad image asset");
            }
            break;
        case kMovieAssetAtlasPage:
            // The payload size varies with the page, so ReadAtlasPage checks it itself.
            if (!ReadAtlasPage(reader, payloadSize, bytes, asset.atlas))
            {
                return Fail(error, "bad atlas page");
            }
            break;
        case kMovieAssetFont:
            // The face is examined where it lies in the file and copied only when no problem comes
            // back.
            if (const char* problem = FindFaceProblem(bytes + reader.GetCursor(), payloadSize))
            {
                error = "font face \"" + asset.name + "\": " + problem;
                return false;
            }
            asset.font.assign(bytes + reader.GetCursor(), bytes + reader.GetCursor() + payloadSize);
            reader.Skip(payloadSize);
            break;
        default:
            return Fail(error, "unknown asset kind");
        }
        // The switch has turned away every number that is not an enumerator, so the cast yields a
        // named kind.
        asset.kind = static_cast<MovieAssetKind>(kind);
        read.assets.push_back(std::move(asset));
    }
    if (!reader.AtEnd())
    {
        return Fail(error, "bytes after the last asset");
    }
    // A second pass, because pages and images may stand in any order. The list no longer grows, so
    // the pointers compared here hold.
    for (const MovieAsset& asset : read.assets)
    {
        if (asset.kind == kMovieAssetAtlasPage)
        {
            const MovieAtlasPage* first = read.FindAtlasPage(asset.atlas.page, asset.atlas.scale);
            const MovieAtlasPage* base = read.FindAtlasPage(asset.atlas.page, 1);
            // Finding another asset first means two pages share a number and scale. A scale-2 page
            // also needs its scale-1 twin at exactly half the size: 1024 x 512 goes with 512 x
            // 256.
            if (first != &asset.atlas || base == nullptr ||
                (asset.atlas.scale == 2 &&
                 (asset.atlas.width != 2 * base->width || asset.atlas.height != 2 * base->height)))
            {
                return Fail(error, "atlas pages do not pair up");
            }
        }
        if (asset.kind == kMovieAssetImage && read.FindAtlasPage(asset.image.page, 1) == nullptr)
        {
            return Fail(error, "image on a missing atlas page");
        }
    }
    data = std::move(read);
    return true;
}

// The sizes written come from the containers themselves, and assetIndex is left out because the
// reader builds it again.
std::vector<uint8_t> WriteMovieFile(const MovieData& data)
{
    std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
    PutU16(out, kVersion);
    PutU16(out, 0);
    PutU32(out, data.stageWidth);
    PutU32(out, data.stageHeight);
    PutFloat(out, data.frameRate);
    PutU32(out, data.frameCount);
    PutU32(out, static_cast<uint32_t>(data.script.size()));
    PutU32(out, static_cast<uint32_t>(data.assets.size()));
    out.insert(out.end(), data.script.begin(), data.script.end());
    for (const MovieAsset& asset : data.assets)
    {
        PutU16(out, asset.kind);
        PutU16(out, static_cast<uint16_t>(asset.name.size()));
        // The payload size stands before the name, so each branch writes size, name and payload
        // itself.
        if (asset.kind == kMovieAssetImage)
        {
            PutU32(out, kImagePayloadSize);
            out.insert(out.end(), asset.name.begin(), asset.name.end());
            const MovieImage& image = asset.image;
            PutU32(out, image.page);
            // The same order as the pointer list in ReadImage.
            for (float value :
                 {image.x, image.y, image.width, image.height, image.u0, image.v0, image.u1, image.v1})
            {
                PutFloat(out, value);
            }
            continue;
        }
        if (asset.kind == kMovieAssetAtlasPage)
        {
            const MovieAtlasPage& page = asset.atlas;
            PutU32(out, static_cast<uint32_t>(kAtlasHeaderSize + page.texels.size()));
            out.insert(out.end(), asset.name.begin(), asset.name.end());
            PutU32(out, page.page);
            PutU32(out, page.scale);
            PutU32(out, page.width);
            PutU32(out, page.height);
            out.insert(out.end(), page.texels.begin(), page.texels.end());
            continue;
        }
        if (asset.kind == kMovieAssetFont)
        {
            PutU32(out, static_cast<uint32_t>(asset.font.size()));
            out.insert(out.end(), asset.name.begin(), asset.name.end());
            out.insert(out.end(), asset.font.begin(), asset.font.end());
            continue;
        }
        // Rectangles have no test of their own: they are the kind left once the branches above
        // have continued.
        PutU32(out, kRectanglePayloadSize);
        out.insert(out.end(), asset.name.begin(), asset.name.end());
        const MovieRectangle& rectangle = asset.rectangle;
        PutFloat(out, rectangle.x);
        PutFloat(out, rectangle.y);
        PutFloat(out, rectangle.width);
        PutFloat(out, rectangle.height);
        out.push_back(rectangle.red);
        out.push_back(rectangle.green);
        out.push_back(rectangle.blue);
        out.push_back(rectangle.alpha);
    }
    return out;
}
