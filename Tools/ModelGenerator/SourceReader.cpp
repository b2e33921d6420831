/*
 * Turns JSON nodes into checked numbers, colours, texts and lists, with a message for the first
 * thing that is wrong. The overloads that take a key find the member through Need and pass it on
 * to the ones that take a node, with the quoted key as its name in the message. Every failure goes
 * through Fail, and a value that fails its check is left as it was. The reader holds references to
 * the file name and the error, so both must outlive it.
 */
#include "ModelGenerator/SourceReader.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace
{
std::string Quoted(const char* key)
{
    return std::string("\"") + key + "\"";
}
} // namespace

// Later mistakes leave the first message in place. The result is false in any case, so a caller
// can write "return Fail(...)".
bool SourceReader::Fail(int line, const std::string& text)
{
    if (ok)
        error = SourceError{file, line, text};
    ok = false;
    return false;
}

bool SourceReader::Number(const SourceNode& node, double& value, double low, double high, const std::string& what)
{
    float read = 0.0f;
    // The number passes through a float before it is compared and widened, so the result has float
    // precision: 0.1 comes out as about 0.1000000015.
    if (!ReadFloat(node, read) || read < low || read > high)
    {
        // Each %g takes at most 13 characters, so the text fits the buffer with room to spare.
        char range[64];
        std::snprintf(range, sizeof range, " is a number from %g to %g", low, high);
        return Fail(node.line, what + range);
    }
    value = read;
    return true;
}

bool SourceReader::Colour(const SourceNode& node, uint32_t& value, const std::string& what)
{
    const std::string& text = node.text;
    bool good = node.kind == SourceNode::Kind::String && text.size() == 7 && text[0] == '#';
    // Each digit is checked because strtoul alone would accept a sign or leading spaces, or stop
    // early at a bad character. "#1A2b3C" passes and gives 0x1A2B3C.
    for (std::size_t i = 1; good && i < text.size(); ++i)
        good = std::isxdigit(static_cast<unsigned char>(text[i])) != 0;
    if (!good)
        return Fail(node.line, what + " is a colour \"#RRGGBB\"");
    value = static_cast<uint32_t>(std::strtoul(text.c_str() + 1, nullptr, 16));
    return true;
}

bool SourceReader::Numbers(const SourceNode& node, double* values, std::size_t count, double low, double high,
                           const std::string& what)
{
    // values must have room for count numbers. If a later element fails, the ones before it have
    // already been written.
    if (node.kind != SourceNode::Kind::Array || node.elements.size() != count)
        return Fail(node.line, what + " is a list of " + std::to_string(count) + " numbers");
    for (std::size_t i = 0; i < count; ++i)
        if (!Number(node.elements[i], values[i], low, high, what))
            return false;
    return true;
}

// The caller must test for null, or test ok, before using the result.
const SourceNode* SourceReader::Need(const SourceNode& object, const char* key)
{
    const SourceNode* node = object.Find(key);
    if (node == nullptr)
        Fail(object.line, Quoted(key) + " is missing");
    return node;
}

bool SourceReader::Number(const SourceNode& object, const char* key, double& value, double low, double high)
{
    const SourceNode* node = Need(object, key);
    return node != nullptr && Number(*node, value, low, high, Quoted(key));
}

bool SourceReader::Colour(const SourceNode& object, const char* key, uint32_t& value)
{
    const SourceNode* node = Need(object, key);
    return node != nullptr && Colour(*node, value, Quoted(key));
}

bool SourceReader::Text(const SourceNode& object, const char* key, std::string& value,
                        const std::vector<std::string>& allowed)
{
    const SourceNode* node = Need(object, key);
    if (node == nullptr)
        return false;
    if (node->kind != SourceNode::Kind::String || node->text.empty())
        return Fail(node->line, Quoted(key) + " is a non-empty string");
    if (!allowed.empty())
    {
        bool known = false;
        std::string list;
        for (const std::string& word : allowed)
        {
            known = known || word == node->text;
            list += (list.empty() ? "" : ", ") + word;
        }
        // A single allowed word means the value is fixed by its position, so the message names
        // that word instead of offering a choice.
        if (!known && allowed.size() == 1)
            return Fail(node->line, Quoted(key) + " is \"" + list + "\" here (the factions in faction order)");
        if (!known)
            return Fail(node->line, Quoted(key) + " is one of " + list);
    }
    value = node->text;
    return true;
}

// Finds keys that should not be there; missing ones are left to Need. The result is the reader's
// overall state, so it is also false after an earlier, unrelated mistake.
bool SourceReader::Keys(const SourceNode& object, const std::vector<std::string>& keys)
{
    if (object.kind != SourceNode::Kind::Object)
        return Fail(object.line, "an object is expected here");
    for (const SourceMember& member : object.members)
    {
        bool known = false;
        for (const std::string& key : keys)
            known = known || key == member.first;
        if (!known)
            Fail(member.second.line, "unknown key \"" + member.first + "\"");
    }
    return ok;
}
