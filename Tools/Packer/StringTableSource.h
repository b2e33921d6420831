// String-table records from gettext .po files: msgid is the label ("Label_..."), msgstr its text
// in the file's language. UTF-8 in, UTF-16 out.
#pragma once

#include "Packer/JsonSource.h"

#include <cstdint>
#include <string>
#include <vector>

struct StringTableEntry
{
    std::string label;
    std::u16string text;
    int line = 0;
};

// Reads every translated message of the file, in file order; the header entry is skipped.
bool ReadPoFile(const std::string& file, std::vector<StringTableEntry>& entries, SourceError& error);

// Strict UTF-8 to UTF-16 (surrogate pairs above U+FFFF). False for malformed text.
bool Utf8ToUtf16(const std::string& text, std::u16string& out);

// u32 n, then n × {u64 label hash; u32 units with the terminating zero; UTF-16LE units}.
std::vector<uint8_t> BuildStringTableRecord(const std::vector<StringTableEntry>& entries);
