/*
 * Checks a parsed table of sets and entries, and writes each entry out once per combination of the
 * values its {words} can take. The sets are read first, because the entries refer to them. Each
 * entry is then filled from its keys, checked for what its kind needs, scanned by CollectWords and
 * expanded through Fill. Results are appended to the caller's vector, which is not cleared. The
 * first mistake sets the error and ends the read, and entries expanded from earlier items stay in
 * the vector.
 */
#include "ModelGenerator/NameTable.h"

#include <algorithm>
#include <map>

namespace
{
using Sets = std::map<std::string, std::vector<std::string>>;

constexpr std::size_t kMaxNames = 100000;

// The set words of the text, in order of first appearance; false for an unknown word or brace.
bool CollectWords(const std::string& text, const Sets& sets, std::vector<std::string>& words, std::string& problem)
{
    std::size_t at = 0;
    while ((at = text.find('{', at)) != std::string::npos)
    {
        const std::size_t close = text.find('}', at);
        if (close == std::string::npos)
        {
            problem = "\"" + text + "\" has a \"{\" without \"}\"";
            return false;
        }
        // The word runs to the first "}" after the brace, as in Fill, so both functions cut a text
        // into the same words.
        const std::string word = text.substr(at + 1, close - at - 1);
        if (sets.find(word) == sets.end())
        {
            problem = "\"" + text + "\" names no set \"" + word + "\"";
            return false;
        }
        // The caller passes one list for all the fields of an entry, so a word used in both the
        // name and the scene is listed once and takes the same value in both.
        bool seen = false;
        for (const std::string& w : words)
            seen = seen || w == word;
        if (!seen)
            words.push_back(word);
        at = close + 1;
    }
    return true;
}

// One pass over the pattern: a set's value is text, never a pattern of its own, so a value that
// holds "{word}" stays as it is (and cannot multiply the name's length word by word).
std::string Fill(const std::string& text, const std::map<std::string, std::string>& values)
{
    std::string filled;
    std::size_t at = 0;
    while (at < text.size())
    {
        const std::size_t open = text.find('{', at);
        // Without a "{" there is no search for "}" and close becomes npos as well, so the one test
        // below ends the loop in either case.
        const std::size_t close = open == std::string::npos ? open : text.find('}', open);
        if (close == std::string::npos)
            break;
        const auto value = values.find(text.substr(open + 1, close - open - 1));
        // The plain text before the brace goes first. With x = "red", "a_{x}_b" gives "a_", then
        // "red", and the tail "_b" follows after the loop.
        filled.append(text, at, open - at);
        // A word without a value keeps its braces. Texts from ReadNameTable do not come to that,
        // since CollectWords has already refused unknown words.
        if (value != values.end())
            filled += value->second;
        else
            filled.append(text, open, close + 1 - open);
        at = close + 1;
    }
    filled.append(text, std::min(at, text.size()), std::string::npos);
    return filled;
}
} // namespace

bool ReadNameTable(const std::string& file, const SourceNode& root, std::vector<NameEntry>& entries,
                   SourceError& error)
{
    const SourceNode* setList = root.Find("sets");
    const SourceNode* names = root.Find("names");
    if (root.kind != SourceNode::Kind::Object || setList == nullptr || names == nullptr ||
        setList->kind != SourceNode::Kind::Object || names->kind != SourceNode::Kind::Array)
    {
        error = SourceError{file, root.line, "a name table is {\"sets\": {...}, \"names\": [...]}"};
        return false;
    }
    Sets sets;
    for (const SourceMember& member : setList->members)
    {
        std::vector<std::string>& values = sets[member.first];
        // An empty set must be refused here: the expansion below reads the value at index 0 of
        // each word's set before it compares any index with the set's size.
        if (member.second.kind != SourceNode::Kind::Array || member.second.elements.empty())
        {
            error = SourceError{file, member.second.line, "a set is a non-empty list of strings"};
            return false;
        }
        for (const SourceNode& value : member.second.elements)
        {
            if (value.kind != SourceNode::Kind::String)
            {
                error = SourceError{file, value.line, "a set is a non-empty list of strings"};
                return false;
            }
            values.push_back(value.text);
        }
    }
    static const char* const kKinds[] = {"scene", "node", "locator", "material", "texture", "clip", "effect"};
    for (const SourceNode& item : names->elements)
    {
        NameEntry entry;
        entry.line = item.line;
        if (item.kind != SourceNode::Kind::Object)
        {
            error = SourceError{file, item.line, "a name is an object"};
            return false;
        }
        for (const SourceMember& member : item.members)
        {
            const SourceNode& value = member.second;
            // Picks the field a text key fills. The pointer stays null for "later", "maps" and
            // unknown keys, which the chain below sorts out. A text key whose value is not a
            // string matches no branch there and ends in the same error as an unknown key.
            std::string* text = member.first == "kind"    ? &entry.kind
                                : member.first == "name"  ? &entry.name
                                : member.first == "scene" ? &entry.scene
                                : member.first == "group" ? &entry.group
                                : member.first == "node"  ? &entry.node
                                : member.first == "model" ? &entry.model
                                                          : nullptr;
            if (text != nullptr && value.kind == SourceNode::Kind::String)
                *text = value.text;
            else if (member.first == "later" && value.kind == SourceNode::Kind::Bool)
                entry.later = value.boolValue;
            else if (member.first == "maps" && value.kind == SourceNode::Kind::Array)
            {
                for (const SourceNode& map : value.elements)
                {
                    if (map.kind != SourceNode::Kind::String ||
                        (map.text != "diffuse" && map.text != "specular" && map.text != "self_illumination"))
                    {
                        error = SourceError{file, map.line, "a map is \"diffuse\", \"specular\" or \"self_illumination\""};
                        return false;
                    }
                    entry.maps.push_back(map.text);
                }
            }
            else
            {
                error = SourceError{file, value.line, "unknown key or value \"" + member.first + "\""};
                return false;
            }
        }
        bool known = false;
        for (const char* kind : kKinds)
            known = known || entry.kind == kind;
        // These kinds are searched inside a scene, so they must name one. A locator needs a model
        // too, and a material needs a group, while a scene, texture or effect gets by with its
        // name.
        const bool needsScene = entry.kind == "node" || entry.kind == "locator" || entry.kind == "clip";
        if (!known || entry.name.empty() || (needsScene && entry.scene.empty()) ||
            (entry.kind == "material" && entry.group.empty()) || (entry.kind == "locator" && entry.model.empty()))
        {
            error = SourceError{file, item.line, "an entry needs a known \"kind\", a \"name\" and the place its kind is "
                                                 "found in"};
            return false;
        }
        std::vector<std::string> words;
        std::string problem;
        // The order of this list fixes the order of the words, and so the order of the expanded
        // entries: words of the name come first and vary slowest. The kind and the maps are not
        // scanned, so braces have no meaning in them.
        for (const std::string* text : {&entry.name, &entry.scene, &entry.group, &entry.model, &entry.node})
        {
            if (!CollectWords(*text, sets, words, problem))
            {
                error = SourceError{file, item.line, problem};
                return false;
            }
        }
        // Every combination of the words' values, the first word varying slowest; a table that
        // would name more than a content ever holds is a mistake.
        std::size_t combinations = 1;
        for (const std::string& word : words)
        {
            // The limit is tested after each factor, so the product stops growing as soon as it is
            // too large. Sets of 10 and 20 values give 10, then 200. Entries already in the vector
            // count towards the limit too.
            combinations *= sets[word].size();
            if (combinations + entries.size() > kMaxNames)
            {
                error = SourceError{file, item.line, "the table names more than " + std::to_string(kMaxNames) + " names"};
                return false;
            }
        }
        // One position per word, all starting at the first value. An entry without words has no
        // positions and is written exactly once.
        std::vector<std::size_t> index(words.size(), 0);
        while (true)
        {
            std::map<std::string, std::string> values;
            for (std::size_t i = 0; i < words.size(); ++i)
                values[words[i]] = sets[words[i]][index[i]];
            // Copies the kind, maps, later flag and line unchanged; the five text fields are then
            // filled from the unexpanded entry, so no combination sees the values of the one
            // before.
            NameEntry expanded = entry;
            expanded.name = Fill(entry.name, values);
            expanded.scene = Fill(entry.scene, values);
            expanded.group = Fill(entry.group, values);
            expanded.model = Fill(entry.model, values);
            expanded.node = Fill(entry.node, values);
            entries.push_back(expanded);
            std::size_t i = words.size();
            // Counts up like an odometer from the last word. With sets of 2 and 3 values, (0, 2)
            // wraps the last position to 0 and moves the first on, giving (1, 0). After (1, 2)
            // both wrap, i reaches 0 and the loop ends.
            while (i > 0 && ++index[i - 1] == sets[words[i - 1]].size())
                index[--i] = 0;
            if (i == 0)
                break;
        }
    }
    return true;
}
