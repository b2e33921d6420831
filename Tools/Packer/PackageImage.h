// The bytes of a package: a 12-byte header, then sections of {u8 type; u32 entry count; 24-byte
// directory entries; records}.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PackageRecord
{
    uint64_t groupId = 0;
    uint64_t resourceId = 0;
    std::vector<uint8_t> bytes;
};

struct PackageSection
{
    uint8_t type = 0;
    std::vector<PackageRecord> records;
};

std::vector<uint8_t> BuildPackageImage(const std::vector<PackageSection>& sections);

// Writes through a temporary file renamed into place, so a failed run leaves no partial package.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
