/*
 * Serialises package sections into one byte vector and puts byte vectors on disk.
 * BuildPackageImage writes a header, then each section as a type, a count, a directory and the
 * record bytes. WriteFileAtomically takes any bytes and fills a sibling file before renaming it.
 */
#include "Packer/PackageImage.h"

#include "Packer/RecordBytes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

std::vector<uint8_t> BuildPackageImage(const std::vector<PackageSection>& sections)
{
    std::vector<uint8_t> out;
    // The first two words are not read by the loader; ours say which format wrote the file.
    PutU32(out, 0x4B434150); // "PACK"
    PutU32(out, 1);
    PutU32(out, uint32_t(sections.size()));
    for (const PackageSection& section : sections)
    {
        out.push_back(section.type);
        PutU32(out, uint32_t(section.records.size()));
        for (const PackageRecord& record : section.records)
        {
            PutU64(out, record.groupId);
            PutU64(out, record.resourceId);
            PutU32(out, uint32_t(record.bytes.size()));
            // Fills the entry up to 24 bytes: 8 + 8 + 4 + 4.
            PutU32(out, 0);
        }
        // Same order as the directory, whose entries give sizes but no offsets.
        for (const PackageRecord& record : section.records)
        {
            out.insert(out.end(), record.bytes.begin(), record.bytes.end());
        }
    }
    return out;
}

bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    std::string temporary = path + ".partial";
    FILE* out = std::fopen(temporary.c_str(), "wb");
    if (out == nullptr)
    {
        error = path + ": cannot be written: " + std::strerror(errno);
        return false;
    }
    // An empty vector may have a null data pointer, so fwrite is skipped.
    bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose comes first in the condition so that it runs even after a short write.
    written = std::fclose(out) == 0 && written;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        error = path + ": cannot be written: " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
