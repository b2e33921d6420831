/*
 * Reads JSON text into a tree of SourceNode whose nodes carry their line numbers, using the event
 * interface of nlohmann::json. ParseJsonSource feeds the text through an iterator that counts
 * newlines, and the events arrive at TreeBuilder, which takes the current line from the same
 * counter. The counter, the root and the error belong to ParseJsonSource or its caller and are
 * only referred to by the builder, so they must outlive the parse. ReadFloat and SourceNode::Find
 * are the means by which the record builders take values out of the tree.
 */
#include "Packer/JsonSource.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

namespace
{
// Kept outside the iterator because iterators are copied by value: every copy has to advance the
// same count.
struct LineCounter
{
    int line = 1;
    bool lastWasNewline = false;
};

// Counts the lines the parser has consumed. The lexer reads one character past a number, so a
// number's line is taken back by one when that character was a newline.
class CountingIterator
{
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator(const char* position, LineCounter* counter) : m_position(position), m_counter(counter) {}
    reference operator*() const { return *m_position; }
    // A newline is counted when the iterator moves past it, so line is the line of the next unread
    // character.
    CountingIterator& operator++()
    {
        m_counter->lastWasNewline = *m_position == '\n';
        if (m_counter->lastWasNewline)
        {
            ++m_counter->line;
        }
        ++m_position;
        return *this;
    }
    bool operator==(const CountingIterator& other) const { return m_position == other.m_position; }
    bool operator!=(const CountingIterator& other) const { return m_position != other.m_position; }

private:
    const char* m_position;
    LineCounter* m_counter;
};

// Receives the parser's events in document order. m_stack holds the open containers with the
// innermost last, and each new node is placed in that one. A handler that returns false stops the
// parse.
class TreeBuilder
{
public:
    using json = nlohmann::json;
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    TreeBuilder(SourceNode& root, LineCounter& counter, SourceError& error)
        : m_root(root), m_counter(counter), m_error(error)
    {
    }

    bool null() { return Scalar(SourceNode()); }
    bool boolean(bool value)
    {
        SourceNode node;
        node.kind = SourceNode::Kind::Bool;
        node.boolValue = value;
        return Scalar(node);
    }
    bool number_integer(number_integer_t value)
    {
        SourceNode node;
        node.kind = SourceNode::Kind::Integer;
        node.integerValue = value;
        return Scalar(node, true);
    }
    bool number_unsigned(number_unsigned_t value)
    {
        SourceNode node;
        node.kind = SourceNode::Kind::Unsigned;
        node.unsignedValue = value;
        return Scalar(node, true);
    }
    bool number_float(number_float_t value, const string_t&)
    {
        SourceNode node;
        node.kind = SourceNode::Kind::Float;
        node.floatValue = value;
        return Scalar(node, true);
    }
    bool string(string_t& value)
    {
        SourceNode node;
        node.kind = SourceNode::Kind::String;
        node.text = value;
        return Scalar(node);
    }
    bool binary(binary_t&) { return false; }
    bool start_object(std::size_t)
    {
        SourceNode node;
        node.kind = SourceNode::Kind::Object;
        Open(node);
        return true;
    }
    // The value's event comes next, so one slot is enough: Place uses the key before a nested
    // object can bring its own keys.
    bool key(string_t& value)
    {
        m_key = value;
        m_keyLine = m_counter.line;
        return true;
    }
    bool end_object()
    {
        m_stack.pop_back();
        return true;
    }
    bool start_array(std::size_t)
    {
        SourceNode node;
        node.kind = SourceNode::Kind::Array;
        Open(node);
        return true;
    }
    bool end_array()
    {
        m_stack.pop_back();
        return true;
    }
    // Fills in the line and the text only; ParseJsonSource has already set the file.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& exception)
    {
        m_error.line = m_counter.line;
        m_error.text = exception.what();
        // The library's text starts with its own error name; what follows the colon says it all.
        std::size_t colon = m_error.text.find(": ");
        if (colon != std::string::npos)
        {
            m_error.text = m_error.text.substr(colon + 2);
        }
        return false;
    }

private:
    int CurrentLine(bool lookahead) const
    {
        return lookahead && m_counter.lastWasNewline ? m_counter.line - 1 : m_counter.line;
    }

    // Copies the node into the tree and returns the address of the copy, which Open needs so that
    // children land in the tree and not in the temporary. An object member gets the line of its
    // key even when its value starts further down; an array element gets its own.
    SourceNode* Place(SourceNode& node, int line)
    {
        if (m_stack.empty())
        {
            node.line = line;
            m_root = node;
            return &m_root;
        }
        SourceNode* parent = m_stack.back();
        if (parent->kind == SourceNode::Kind::Object)
        {
            node.line = m_keyLine;
            // A repeated key is appended like any other, and Find later returns the first one.
            parent->members.push_back(SourceMember{m_key, node});
            return &parent->members.back().second;
        }
        node.line = line;
        parent->elements.push_back(node);
        return &parent->elements.back();
    }

    bool Scalar(SourceNode node, bool lookahead = false)
    {
        Place(node, CurrentLine(lookahead));
        return true;
    }

    void Open(SourceNode& node) { m_stack.push_back(Place(node, m_counter.line)); }

    SourceNode& m_root;
    LineCounter& m_counter;
    SourceError& m_error;
    // Pointers stay valid: a container is only appended to while it is the innermost open one, and
    // the open ones enclose it.
    std::vector<SourceNode*> m_stack;
    std::string m_key;
    int m_keyLine = 0;
};
} // namespace

// The limits are compared as doubles, so 1e39 gives false. Whole numbers above 16777216 may be
// rounded: 16777217 becomes 16777216. The caller must use value only after a true result.
bool ReadFloat(const SourceNode& node, float& value)
{
    if (!node.IsNumber())
    {
        return false;
    }
    const double d = node.kind == SourceNode::Kind::Float     ? node.floatValue
                     : node.kind == SourceNode::Kind::Integer ? double(node.integerValue)
                                                              : double(node.unsignedValue);
    value = float(d);
    return d >= -double(std::numeric_limits<float>::max()) && d <= double(std::numeric_limits<float>::max());
}

const SourceNode* SourceNode::Find(const char* key) const
{
    for (const auto& member : members)
    {
        if (member.first == key)
        {
            return &member.second;
        }
    }
    return nullptr;
}

std::string SourceError::Describe() const
{
    std::ostringstream out;
    out << file << ":" << line << ": " << text;
    return out.str();
}

bool ParseJsonSource(const std::string& file, const std::string& text, SourceNode& root, SourceError& error)
{
    LineCounter counter;
    // Both outputs are reset first, so nothing from an earlier parse remains. After a failure root
    // may hold the part of the tree read so far.
    error = SourceError();
    error.file = file;
    root = SourceNode();
    TreeBuilder builder(root, counter, error);
    CountingIterator first(text.data(), &counter);
    CountingIterator last(text.data() + text.size(), &counter);
    // The last two arguments make the parser demand that the whole text is one document and make
    // it skip comments.
    bool parsed =
        nlohmann::json::sax_parse(first, last, &builder, nlohmann::json::input_format_t::json, true, true);
    // Covers a parse that stopped without parse_error having supplied a text.
    if (!parsed && error.text.empty())
    {
        error.line = counter.line;
        error.text = "not a JSON document";
    }
    return parsed;
}

// Returns false only when the file cannot be opened. An empty file gives true and an empty text,
// which ParseJsonSource then refuses.
bool ReadTextFile(const std::string& file, std::string& text)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
    {
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

bool ReadJsonSource(const std::string& file, SourceNode& root, SourceError& error)
{
    std::string text;
    if (!ReadTextFile(file, text))
    {
        error = SourceError{file, 0, "cannot be read"};
        return false;
    }
    return ParseJsonSource(file, text, root, error);
}
