#include "Movie/MovieFile.h"

#include "Core/ByteReader.h"

#include <cmath>
#include <cstring>

namespace
{
const char kMagic[4] = {'V', 'M', 'O', 'V'};
constexpr uint16_t kVersion = 1;
constexpr size_t kAssetHeaderSize = 8;
constexpr uint32_t kRectanglePayloadSize = 20;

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
        if (!std::isfinite(value) || std::fabs(value) > 1.0e7f)
        {
            return false;
        }
    }
    return !reader.HasFailed() && rectangle.width >= 0.0f && rectangle.height >= 0.0f;
}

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
    std::memcpy(&bits, &value, sizeof bits);
    PutU32(out, bits);
}
} // namespace

const MovieAsset* MovieData::FindAsset(std::string_view name) const
{
    auto found = assetIndex.find(name);
    return found != assetIndex.end() ? &assets[found->second] : nullptr;
}

bool ReadMovieFile(const uint8_t* bytes, size_t size, MovieData& data, std::string& error)
{
    ByteReader reader(bytes, size);
    char magic[4] = {};
    uint16_t version = 0;
    uint16_t flags = 0;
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
        if (reader.HasFailed() || nameLength == 0 || !reader.CanRead(nameLength) ||
            payloadSize > reader.Remaining() - nameLength)
        {
            return Fail(error, "asset runs past the end of the file");
        }
        MovieAsset asset;
        asset.name.assign(reinterpret_cast<const char*>(bytes) + reader.GetCursor(), nameLength);
        reader.Skip(nameLength);
        if (!read.assetIndex.emplace(asset.name, read.assets.size()).second)
        {
            return Fail(error, "two assets of one name");
        }
        if (kind != kMovieAssetRectangle)
        {
            return Fail(error, "unknown asset kind");
        }
        if (payloadSize != kRectanglePayloadSize || !ReadRectangle(reader, asset.rectangle))
        {
            return Fail(error, "bad rectangle asset");
        }
        asset.kind = static_cast<MovieAssetKind>(kind);
        read.assets.push_back(std::move(asset));
    }
    if (!reader.AtEnd())
    {
        return Fail(error, "bytes after the last asset");
    }
    data = std::move(read);
    return true;
}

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
