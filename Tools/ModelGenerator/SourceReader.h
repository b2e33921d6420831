#pragma once

#include "Packer/JsonSource.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads values from the generator's commented JSON sources. The first mistake is kept in error as
// file:line: what; ok stays false from then on, so a caller may read on and check once.
struct SourceReader
{
    const std::string& file;
    SourceError& error;
    bool ok = true;

    bool Fail(int line, const std::string& text);

    // what names the value in the message, as "\"key\"" or "a chance".
    bool Number(const SourceNode& node, double& value, double low, double high, const std::string& what);
    // "#RRGGBB" as 0xRRGGBB.
    bool Colour(const SourceNode& node, uint32_t& value, const std::string& what);
    // A list of exactly count numbers within the range.
    bool Numbers(const SourceNode& node, double* values, std::size_t count, double low, double high,
                 const std::string& what);

    // The member key of object, which must be there; its value read as above, named by its key.
    const SourceNode* Need(const SourceNode& object, const char* key);
    bool Number(const SourceNode& object, const char* key, double& value, double low, double high);
    bool Colour(const SourceNode& object, const char* key, uint32_t& value);
    // A non-empty string, one of allowed when it is not empty.
    bool Text(const SourceNode& object, const char* key, std::string& value,
              const std::vector<std::string>& allowed = {});
    // object is an object with no key outside keys.
    bool Keys(const SourceNode& object, const std::vector<std::string>& keys);
};
