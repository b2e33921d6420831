// JSON with comments, read into a tree that remembers the line of every member and element, so
// that a mistake in a source can be reported as file:line.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct SourceMember;

struct SourceNode
{
    enum class Kind
    {
        Null,
        Bool,
        Integer,
        Unsigned,
        Float,
        String,
        Array,
        Object,
    };

    Kind kind = Kind::Null;
    int line = 0;
    bool boolValue = false;
    int64_t integerValue = 0;
    uint64_t unsignedValue = 0;
    double floatValue = 0.0;
    std::string text;
    std::vector<SourceNode> elements;
    std::vector<SourceMember> members; // in source order

    bool IsNumber() const { return kind == Kind::Integer || kind == Kind::Unsigned || kind == Kind::Float; }
    // Null when the member is absent.
    const SourceNode* Find(const char* key) const;
};

// A number that a float can hold; false for anything else.
bool ReadFloat(const SourceNode& node, float& value);

struct SourceMember
{
    std::string first; // the key
    SourceNode second;
};

// A message "file:line: text" for the first problem found.
struct SourceError
{
    std::string file;
    int line = 0;
    std::string text;
    std::string Describe() const;
};

// Parses text (comments allowed) into root. False with the error filled in when it is not JSON.
bool ParseJsonSource(const std::string& file, const std::string& text, SourceNode& root, SourceError& error);
// Reads and parses a file.
bool ReadJsonSource(const std::string& file, SourceNode& root, SourceError& error);
bool ReadTextFile(const std::string& file, std::string& text);
