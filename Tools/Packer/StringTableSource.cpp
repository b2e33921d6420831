/*
 * Reads .po translation files and packs their texts into string table records. ReadPoFile has
 * libgettextpo parse a file and turns its messages into entries of label, UTF-16 text and source
 * line; CheckPlaceholders compares two such lists, and BuildStringTableRecord turns one into
 * bytes. Parser errors arrive through callbacks that write to g_poError, so ReadPoFile points it
 * at its own error object just while the parser runs.
 */
#include "Packer/StringTableSource.h"

#include "Core/HashedName.h"
#include "Packer/RecordBytes.h"

#include <gettext-po.h>

#include <map>

namespace
{
// libgettextpo reports through handlers without a context pointer; one file is read at a time.
SourceError* g_poError = nullptr;

// Keeps the first report that is not a warning: once text is filled, later ones fail the test. A
// line of size_t(-1) means the parser knows none and becomes 0.
void RecordPoError(int severity, po_message_t, const char* filename, size_t lineno, size_t, int,
                   const char* message_text)
{
    if (g_poError != nullptr && g_poError->text.empty() && severity != PO_SEVERITY_WARNING)
    {
        g_poError->file = filename != nullptr ? filename : g_poError->file;
        g_poError->line = int(lineno == size_t(-1) ? 0 : lineno);
        g_poError->text = message_text != nullptr ? message_text : "malformed .po file";
    }
}

void RecordPoError2(int severity, po_message_t, const char* filename1, size_t lineno1, size_t, int,
                    const char* message_text1, po_message_t, const char*, size_t, size_t, int, const char*)
{
    RecordPoError(severity, nullptr, filename1, lineno1, 0, 0, message_text1);
}

// libgettextpo does not tell where a message stands; its msgid line is found in the text.
int FindMsgidLine(const std::string& text, const std::string& label)
{
    // The closing quote is part of the search, so the label "Play" does not match a line for
    // "PlayAgain". Whatever follows the quote is ignored. No match gives 0.
    std::string wanted = "msgid \"" + label + "\"";
    int line = 1;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
        {
            end = text.size();
        }
        if (text.compare(start, wanted.size(), wanted) == 0)
        {
            return line;
        }
        start = end + 1;
        ++line;
    }
    return 0;
}

} // namespace

// Strict decoder: malformed input gives false, and out then holds just the part decoded so far. As
// an example, E2 82 AC starts as 2, becomes 0x82 and then 0x20AC, the euro sign.
bool Utf8ToUtf16(const std::string& text, std::u16string& out)
{
    out.clear();
    size_t i = 0;
    while (i < text.size())
    {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        uint32_t code = 0;
        size_t length = 0;
        // The smallest code that needs this length. It catches overlong forms such as C0 80, which
        // would decode to 0 although 0 fits in one byte.
        uint32_t minimum = 0;
        if (lead < 0x80)
        {
            code = lead;
            length = 1;
        }
        else if ((lead & 0xE0) == 0xC0)
        {
            code = lead & 0x1F;
            length = 2;
            minimum = 0x80;
        }
        else if ((lead & 0xF0) == 0xE0)
        {
            code = lead & 0x0F;
            length = 3;
            minimum = 0x800;
        }
        else if ((lead & 0xF8) == 0xF0)
        {
            code = lead & 0x07;
            length = 4;
            minimum = 0x10000;
        }
        else
        {
            return false;
        }
        // Must come before the loop below, as the text may break off inside a sequence.
        if (i + length > text.size())
        {
            return false;
        }
        for (size_t k = 1; k < length; ++k)
        {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
            {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        // Besides overlong forms, this bars codes beyond the end of Unicode, such as F4 90 80 80
        // (0x110000), and surrogate values, which UTF-8 may not encode.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        {
            return false;
        }
        // A code beyond 16 bits becomes a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose
        // upper bits 0x3D give 0xD83D and low ten bits 0x200 give 0xDE00.
        if (code >= 0x10000)
        {
            code -= 0x10000;
            out.push_back(char16_t(0xD800 + (code >> 10)));
            out.push_back(char16_t(0xDC00 + (code & 0x3FF)));
        }
        else
        {
            out.push_back(char16_t(code));
        }
        i += length;
    }
    return true;
}

bool ReadPoFile(const std::string& file, std::vector<StringTableEntry>& entries, SourceError& error)
{
    // The handler relies on this state: empty text means no error yet, and the file name stays if
    // the parser gives none.
    error = SourceError{file, 0, ""};
    std::string text;
    if (!ReadTextFile(file, text))
    {
        error.text = "cannot be read";
        return false;
    }
    g_poError = &error;
    po_xerror_handler handler = {RecordPoError, RecordPoError2};
    po_file_t po = po_file_read(file.c_str(), &handler);
    g_poError = nullptr;
    // The parser can report errors and still return a file, so both signs are checked and a
    // returned file is freed.
    if (po == nullptr || !error.text.empty())
    {
        if (error.text.empty())
        {
            error.text = "cannot be read as a .po file";
        }
        if (po != nullptr)
        {
            po_file_free(po);
        }
        return false;
    }

    std::map<std::string, int> seen;
    bool ok = true;
    po_message_iterator_t iterator = po_message_iterator(po, nullptr);
    for (po_message_t message = po_next_message(iterator); message != nullptr;
         message = po_next_message(iterator))
    {
        const char* id = po_message_msgid(message);
        if (po_message_is_obsolete(message) || id == nullptr || id[0] == '\0')
        {
            continue; // the header entry and obsolete messages
        }
        StringTableEntry entry;
        entry.label = id;
        entry.line = FindMsgidLine(text, entry.label);
        const char* translated = po_message_msgstr(message);
        // An entry holds one text per label, so there is no place for plural forms or a context.
        if (po_message_msgid_plural(message) != nullptr || po_message_msgctxt(message) != nullptr)
        {
            error =
                SourceError{file, entry.line, "label \"" + entry.label + "\" uses plural forms or a context"};
            ok = false;
            // Leaves the loop instead of returning, so that the iterator and the file are freed
            // below.
            break;
        }
        if (translated == nullptr || translated[0] == '\0' || po_message_is_fuzzy(message))
        {
            error = SourceError{file, entry.line, "label \"" + entry.label + "\" has no finished text"};
            ok = false;
            break;
        }
        if (!Utf8ToUtf16(translated, entry.text))
        {
            error = SourceError{file, entry.line, "the text of \"" + entry.label + "\" is not UTF-8"};
            ok = false;
            break;
        }
        auto earlier = seen.find(entry.label);
        if (earlier != seen.end())
        {
            error = SourceError{file, entry.line,
                                "label \"" + entry.label + "\" is already given at line " +
                                    std::to_string(earlier->second)};
            ok = false;
            break;
        }
        seen[entry.label] = entry.line;
        // entries is appended to, not cleared, and after a failure it still holds the messages
        // accepted before it.
        entries.push_back(entry);
    }
    po_message_iterator_free(iterator);
    po_file_free(po);
    return ok;
}

// Entries labelled Replace_... hold a token used inside other texts, and each language may choose
// its own. If the original has Replace_Name "%n" and Greeting "Hello %n", and the translation has
// Replace_Name "%x", its Greeting must contain "%x".
bool CheckPlaceholders(const std::vector<StringTableEntry>& original,
                       const std::vector<StringTableEntry>& translation, const std::string& translationFile,
                       SourceError& error)
{
    const std::string prefix = "Replace_";
    auto isPlaceholder = [&prefix](const std::string& label)
    { return label.compare(0, prefix.size(), prefix) == 0; };
    std::map<std::string, const StringTableEntry*> originals;
    std::map<std::string, std::u16string> translatedTokens;
    for (const StringTableEntry& entry : original)
    {
        originals[entry.label] = &entry;
    }
    for (const StringTableEntry& entry : translation)
    {
        if (isPlaceholder(entry.label))
        {
            translatedTokens[entry.label] = entry.text;
        }
    }
    for (const StringTableEntry& entry : translation)
    {
        auto source = originals.find(entry.label);
        // A label the original lacks has nothing to be compared with. Labels missing from the
        // translation are not reported here.
        if (isPlaceholder(entry.label) || source == originals.end())
        {
            continue;
        }
        for (const StringTableEntry& token : original)
        {
            // An empty token would be found in every text, so it is passed over.
            if (!isPlaceholder(token.label) || token.text.empty() ||
                source->second->text.find(token.text) == std::u16string::npos)
            {
                continue;
            }
            auto translated = translatedTokens.find(token.label);
            if (translated == translatedTokens.end() || translated->second.empty())
            {
                error = SourceError{translationFile, entry.line,
                                    "placeholder \"" + token.label + "\" of \"" + entry.label +
                                        "\" has no token in this language"};
                return false;
            }
            if (entry.text.find(translated->second) == std::u16string::npos)
            {
                error = SourceError{translationFile, entry.line,
                                    "the text of \"" + entry.label + "\" lost placeholder \"" + token.label +
                                        "\""};
                return false;
            }
        }
    }
    return true;
}

// The layout is the entry count, then per entry the 8-byte label hash, the text length and the
// UTF-16 units, low byte first.
std::vector<uint8_t> BuildStringTableRecord(const std::vector<StringTableEntry>& entries)
{
    std::vector<uint8_t> out;
    PutU32(out, uint32_t(entries.size()));
    for (const StringTableEntry& entry : entries)
    {
        uint64_t label = HashText(entry.label.c_str());
        for (int i = 0; i < 8; ++i)
        {
            out.push_back(uint8_t(label >> (8 * i)));
        }
        // The length counts the closing zero unit, and a surrogate pair counts as two. "Hi" gives
        // 3 and the bytes 48 00 69 00 00 00.
        PutU32(out, uint32_t(entry.text.size() + 1));
        for (char16_t unit : entry.text)
        {
            out.push_back(uint8_t(unit));
            out.push_back(uint8_t(unit >> 8));
        }
        out.push_back(0);
        out.push_back(0);
    }
    return out;
}
