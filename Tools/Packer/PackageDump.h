// A package's directory and records as text, for content authors and tests. Class and property
// names come from the registrations of the running program; other ids print as hexadecimal.
#pragma once

#include "Core/NameRegistry.h"

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

// Remembers the text of every name hashed while it is connected.
class NameBook
{
public:
    NameBook();
    ~NameBook();
    NameBook(const NameBook&) = delete;
    NameBook& operator=(const NameBook&) = delete;

    void Add(const char* text);
    // The name, or the hash in hexadecimal.
    std::string Describe(uint64_t hash) const;

private:
    void OnName(String text, uint64_t hash);

    std::map<uint64_t, std::string> m_names;
    NameRegistry::Listener m_listener;
};

// A float as the shortest text that reads back as the same value.
std::string DumpNumber(float value);

// False (with what is wrong and where) for a package the dump cannot read to its end.
bool DumpPackage(const std::vector<uint8_t>& bytes, const NameBook& names, std::ostream& out,
                 std::string& error);
