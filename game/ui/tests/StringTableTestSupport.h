#pragma once
// Loaded string tables built in memory from {label, text} pairs, as a package would hold them.

#include "Core/ByteReader.h"
#include "Core/HashedName.h"
#include "Core/ResourceEntry.h"
#include "Core/StringTable.h"
#include "Core/WideString.h"
#include "ui/LocalisedText.h"

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// The serialised form of a table.
template <typename Pairs> std::vector<uint8_t> StringTableBytesOf(const Pairs& texts)
{
    std::vector<uint8_t> bytes;
    auto put = [&bytes](uint64_t value, int size)
    {
        for (int i = 0; i < size; ++i)
        {
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
    };
    put(texts.size(), 4);
    for (const auto& [label, text] : texts)
    {
        put(HashText(&label[0]), 8);
        put(text.size() + 1, 4);
        for (char16_t unit : text)
        {
            put(unit, 2);
        }
        put(0, 2);
    }
    return bytes;
}

inline std::vector<uint8_t>
StringTableBytes(std::initializer_list<std::pair<const char*, std::u16string>> texts)
{
    return StringTableBytesOf(texts);
}

inline uint64_t NextStringTableId()
{
    static uint64_t nextId = 1;
    return nextId++;
}

// Pairs of a label (a text) and its UTF-16 text.
template <typename Pairs> ResourceHandle MakeStringTableOf(const Pairs& texts)
{
    const std::vector<uint8_t> bytes = StringTableBytesOf(texts);
    ResourceHandle handle(new ResourceEntryOf<StringTable>(new StringTable(NextStringTableId())));
    ByteReader reader(bytes.data(), bytes.size());
    handle.Get<StringTable>()->Load(reader);
    return handle;
}

inline ResourceHandle MakeStringTable(std::initializer_list<std::pair<const char*, std::u16string>> texts)
{
    return MakeStringTableOf(texts);
}

inline ResourceHandle MakeStringTable(const std::vector<std::pair<std::string, std::u16string>>& texts)
{
    return MakeStringTableOf(texts);
}

// A quoted text of a string source, its escapes resolved.
inline std::string UnquoteStringSource(const std::string& quoted)
{
    std::string text;
    const size_t first = quoted.find('"');
    const size_t last = quoted.rfind('"');
    for (size_t i = first + 1; i < last; ++i)
    {
        if (quoted[i] == '\\' && i + 1 < last)
        {
            ++i;
            text += quoted[i] == 'n' ? '\n' : quoted[i] == 't' ? '\t' : quoted[i];
        }
        else
        {
            text += quoted[i];
        }
    }
    return text;
}

// The {label, text} pairs of one string source of content/strings, as the package's table holds them.
inline std::vector<std::pair<std::string, std::u16string>> ReadStringSource(const std::string& path)
{
    std::vector<std::pair<std::string, std::u16string>> texts;
    std::ifstream in(path);
    std::string label;
    std::string text;
    bool inText = false;
    auto flush = [&]
    {
        if (inText && !label.empty())
        {
            const WideString wide = Utf8ToWide(text.data(), text.data() + text.size());
            texts.emplace_back(label, std::u16string(wide.Begin(), wide.End()));
        }
        inText = false;
        label.clear();
        text.clear();
    };
    for (std::string line; std::getline(in, line);)
    {
        if (line.rfind("msgid ", 0) == 0)
        {
            flush();
            label = UnquoteStringSource(line);
        }
        else if (line.rfind("msgstr ", 0) == 0)
        {
            inText = true;
            text = UnquoteStringSource(line);
        }
        else if (!line.empty() && line[0] == '"' && inText)
        {
            text += UnquoteStringSource(line);
        }
        else
        {
            flush();
        }
    }
    flush();
    return texts;
}

// The English texts of the menus and the match, read from their sources (one-line entries), as the
// game's string tables hold them; for the image tests, whose goldens lie beside the sources.
inline LocalisedText MenuEnglishTexts(const std::string& goldenDir)
{
    std::vector<std::pair<std::string, std::u16string>> texts;
    for (const char* file : {"menus.po", "match.po", "story.po"})
    {
        // Goldens lie in game/<folder>/tests/golden of the source tree.
        std::ifstream source(goldenDir + "/../../../../content/strings/en/" + file);
        std::string label;
        for (std::string line; std::getline(source, line);)
        {
            const bool id = line.rfind("msgid \"", 0) == 0;
            const bool text = line.rfind("msgstr \"", 0) == 0;
            if (!id && !text)
            {
                continue;
            }
            const size_t open = line.find('"');
            const std::string value = line.substr(open + 1, line.rfind('"') - open - 1);
            if (id)
            {
                label = value;
            }
            else if (!label.empty())
            {
                const WideString wide = Utf8ToWide(String(value.c_str()));
                texts.emplace_back(label, std::u16string(wide.Text()));
            }
        }
    }
    LocalisedText::LanguageEntry english;
    english.language = 1;
    english.tables.PushBack(MakeStringTableOf(texts));
    Vector<LocalisedText::LanguageEntry> entries;
    entries.PushBack(english);
    return LocalisedText(entries);
}
