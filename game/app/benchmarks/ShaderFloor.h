#pragma once
// The least a frame's pixel shaders can cost on this rasteriser, for the match frame benchmark: each
// pixel shader's main cut to the texture reads it makes ("required"), or to one constant colour
// ("none"). Development only.
#include <cstddef>
#include <regex>
#include <set>
#include <string>
#include <vector>

enum class ShaderFloor
{
    Off,
    Required,
    None,
};

namespace ShaderFloorSource
{
// The index just past the parenthesis that closes the one opened at text[open].
inline std::size_t ClosingParenthesis(const std::string& text, std::size_t open)
{
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i)
    {
        depth += text[i] == '(' ? 1 : text[i] == ')' ? -1 : 0;
        if (depth == 0)
        {
            return i + 1;
        }
    }
    return std::string::npos;
}

// The source with main's body replaced; the source unchanged where main's reads lean on its own
// locals (those shaders already make no more than the reads they need) or it has no plain output.
inline std::string Rewrite(const std::string& source, ShaderFloor floor)
{
    std::smatch output;
    if (!std::regex_search(source, output, std::regex(R"(\bout\s+vec4\s+(\w+)\s*;)")))
    {
        return source;
    }
    const std::size_t mainAt = source.find("void main()");
    const std::size_t open = mainAt == std::string::npos ? mainAt : source.find('{', mainAt);
    if (open == std::string::npos)
    {
        return source;
    }
    std::size_t close = open;
    for (int depth = 0; close < source.size(); ++close)
    {
        depth += source[close] == '{' ? 1 : source[close] == '}' ? -1 : 0;
        if (depth == 0)
        {
            break;
        }
    }
    if (close >= source.size())
    {
        return source;
    }
    const std::string body = source.substr(open + 1, close - open - 1);
    std::string reads;
    if (floor == ShaderFloor::Required)
    {
        std::set<std::string> locals;
        const std::regex declaration(R"(\b(?:[iu]?vec[234]|float|int|uint|bool|mat[234])\s+(\w+))");
        for (auto it = std::sregex_iterator(body.begin(), body.end(), declaration); it != std::sregex_iterator(); ++it)
        {
            locals.insert((*it)[1].str());
        }
        const std::regex call(R"(\b(texture|texelFetch|ShadowFactor)\s*\()");
        for (auto it = std::sregex_iterator(body.begin(), body.end(), call); it != std::sregex_iterator(); ++it)
        {
            const std::size_t begin = static_cast<std::size_t>(it->position(0));
            const std::size_t end = ClosingParenthesis(body, begin + static_cast<std::size_t>(it->length(0)) - 1);
            if (end == std::string::npos)
            {
                return source;
            }
            const std::string text = body.substr(begin, end - begin);
            for (const std::string& local : locals)
            {
                if (std::regex_search(text, std::regex("\\b" + local + "\\b")))
                {
                    return source;
                }
            }
            reads += "    floorReads += vec4(" + text + ");\n";
        }
        if (reads.empty())
        {
            return source;
        }
    }
    const std::string name = output[1].str();
    const std::string main = floor == ShaderFloor::Required
                                 ? "\n    vec4 floorReads = vec4(0.0);\n" + reads + "    " + name + " = floorReads;\n"
                                 : "\n    " + name + " = vec4(0.5, 0.5, 0.5, 1.0);\n";
    return source.substr(0, open + 1) + main + source.substr(close);
}
} // namespace ShaderFloorSource
