/*
 * Reads a list of the text labels that a program looks up and compares it with the string tables
 * that supply the texts. ParseLabelInventory turns each line into a label with its area and
 * placeholders and stops at the first mistake. CheckLabelTexts takes the labels and the tables and
 * instead gathers every fault it finds, so an empty result means that they agree.
 */
#include "Packer/LabelInventory.h"

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace
{
// Accepts ASCII letters, digits, underscores and hyphens, with no hyphen at the front. The ranges
// are spelled out so that the result does not depend on the locale.
bool IsLabelName(const std::string& word)
{
    if (word.empty() || word.front() == '-')
        return false;
    for (char c : word)
    {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        // A hyphen inside a name: the settings screen looks up "Desc_Anti-Aliasing".
        if (!letter && !(c >= '0' && c <= '9') && c != '_' && c != '-')
            return false;
    }
    return true;
}

// Makes a text printable in a message. Each UTF-16 unit outside ASCII becomes one "?", so a
// character stored as a surrogate pair shows as two.
std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t unit : text)
        out += unit < 0x80 ? char(unit) : '?';
    return out;
}

std::string Where(const std::string& file, int line)
{
    return file + ":" + std::to_string(line) + ": ";
}
} // namespace

// Appends to labels without clearing it, and labels read before a mistake stay in it. Repeats are
// noticed only within one call, since seen starts empty each time.
bool ParseLabelInventory(const std::string& file, const std::string& text,
                         std::vector<InventoryLabel>& labels, SourceError& error)
{
    std::istringstream lines(text);
    std::string line;
    std::string area;
    std::set<std::string> seen;
    int number = 0;
    while (std::getline(lines, line))
    {
        ++number;
        // Cuts off a comment. Without a "#" find returns npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string first;
        // Skips blank lines and pure comments. The carriage return of a Windows line ending counts
        // as white space here and never becomes part of a word.
        if (!(words >> first))
            continue;
        if (first.front() == '[')
        {
            std::string rest;
            // At least three characters means that "[]" is refused. A name with a space fails too,
            // since the first word then lacks its "]".
            if (first.size() < 3 || first.back() != ']' || (words >> rest))
            {
                error = SourceError{file, number, "an area is written \"[name]\" alone on its line"};
                return false;
            }
            area = first.substr(1, first.size() - 2);
            continue;
        }
        if (area.empty())
        {
            error = SourceError{file, number, "a label before the first \"[area]\""};
            return false;
        }
        // The first word is the label and the rest are its placeholders: "Title Name Count" gives
        // the label Title with Name and Count.
        InventoryLabel entry{first, area, {}, number};
        for (std::string word; words >> word;)
            entry.placeholders.push_back(word);
        for (const std::string& name : entry.placeholders)
        {
            if (!IsLabelName(name))
            {
                error = SourceError{file, number, "\"" + name + "\" is not a label name"};
                return false;
            }
        }
        if (!IsLabelName(first))
        {
            error = SourceError{file, number, "\"" + first + "\" is not a label name"};
            return false;
        }
        if (!seen.insert(first).second)
        {
            error = SourceError{file, number, first + " is listed twice"};
            return false;
        }
        labels.push_back(std::move(entry));
    }
    return true;
}

bool ReadLabelInventory(const std::string& file, std::vector<InventoryLabel>& labels, SourceError& error)
{
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
    {
        error = SourceError{file, 0, "cannot be read"};
        return false;
    }
    std::stringstream text;
    text << stream.rdbuf();
    return ParseLabelInventory(file, text.str(), labels, error);
}

std::vector<std::string> CheckLabelTexts(const std::vector<InventoryLabel>& labels,
                                         const std::vector<AreaTable>& tables)
{
    // Points into the tables argument, which stays unchanged for the whole call, so nothing is
    // copied.
    struct Found
    {
        const AreaTable* table;
        const StringTableEntry* entry;
    };
    std::vector<std::string> faults;
    std::map<std::string, Found> texts;
    for (const AreaTable& table : tables)
    {
        for (const StringTableEntry& entry : table.entries)
        {
            // emplace keeps the entry that is already there, so a repeated label is reported at
            // its later place and the checks below use the first.
            if (!texts.emplace(entry.label, Found{&table, &entry}).second)
                faults.push_back(Where(table.file, entry.line) + entry.label + " is in two tables");
        }
    }

    std::set<std::string> listed;
    std::set<std::string> placeholderLabels;
    for (const InventoryLabel& label : labels)
    {
        // Only the labels themselves count as listed. A placeholder needs a line of its own in the
        // inventory, or its text is reported below.
        listed.insert(label.label);
        placeholderLabels.insert(label.placeholders.begin(), label.placeholders.end());
    }
    for (const auto& [name, found] : texts)
    {
        if (listed.count(name) == 0)
            faults.push_back(Where(found.table->file, found.entry->line) + name + " is looked up by nothing");
    }

    for (const InventoryLabel& label : labels)
    {
        const auto it = texts.find(label.label);
        if (it == texts.end())
        {
            faults.push_back("no text for " + label.label);
            continue;
        }
        const AreaTable& table = *it->second.table;
        const StringTableEntry& entry = *it->second.entry;
        const std::string where = Where(table.file, entry.line) + label.label;
        if (table.area != label.area)
            faults.push_back(where + " belongs in the " + label.area + " table");
        if (entry.text.empty())
            faults.push_back(where + " has an empty text");

        // The tokens this label's text may contain, each being the full text of a placeholder's
        // entry with its braces. A placeholder that the text doesn't use is no fault.
        std::set<std::u16string> tokens;
        for (const std::string& placeholder : label.placeholders)
        {
            const auto token = texts.find(placeholder);
            if (token == texts.end() || token->second.entry->text.empty())
                faults.push_back(where + ": its placeholder " + placeholder + " has no token");
            else
                tokens.insert(token->second.entry->text);
        }
        // A placeholder's own text is its token.
        if (placeholderLabels.count(label.label) != 0)
            continue;
        const std::u16string& text = entry.text;
        // In "Hi {NAME}!" open is 3 and close is 8, so the 6 units from 3 on give "{NAME}", which
        // must be in tokens. The search resumes one unit after the opening brace.
        for (std::size_t open = text.find(u'{'); open != std::u16string::npos;
             open = text.find(u'{', open + 1))
        {
            const std::size_t close = text.find(u'}', open);
            if (close == std::u16string::npos)
            {
                faults.push_back(where + ": an unclosed \"{\"");
                // With no closing brace after this point, any later "{" would be unclosed too, so
                // one message is enough.
                break;
            }
            const std::u16string token = text.substr(open, close - open + 1);
            if (tokens.count(token) == 0)
                faults.push_back(where + ": the token " + Narrow(token) +
                                 " is not among its callers' replacements");
        }
    }
    return faults;
}
