/*
 * Scans GLSL text, without a full parser, for texture reads and vertex outputs simple enough for a
 * shortcut. The scanning functions blank the comments, split the text into tokens and match short
 * token patterns around a name. Tokens are offsets into the blanked text, so that string must
 * outlive them unchanged. Shapes the patterns do not know are turned down, which costs only the
 * shortcut. The units ConstantUnits returns can be given to WithConstantReads, which rewrites
 * their reads in the same body.
 */
#include "Render/Linux/GlslReads.h"

#include <cstddef>
#include <string>
#include <vector>

namespace
{
// A half-open range of the text, at least one character long. In "vc[12]" the number is {3, 5}.
struct Token
{
    std::size_t begin;
    std::size_t end;
};

bool IsNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Names and numbers as one token each, any other character alone; white space between.
std::vector<Token> Tokenise(const std::string& text)
{
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < text.size();)
    {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
        {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        if (IsNameCharacter(c))
        {
            // A dot joins a token only when the token began with a digit: "2.0" is one token,
            // while "uv.xy" gives uv, the dot and xy. The shape tests below rely on that split.
            while (end < text.size() && (IsNameCharacter(text[end]) || text[end] == '.'))
            {
                if (text[end] == '.' && !(c >= '0' && c <= '9'))
                {
                    break;
                }
                ++end;
            }
        }
        tokens.push_back({i, end});
        i = end;
    }
    return tokens;
}

bool TokenIs(const std::string& text, const std::vector<Token>& tokens, std::size_t index, const char* word)
{
    // Past the end counts as no match, so callers may look ahead freely. Index 0 minus 1 wraps to
    // the largest size_t and fails here too.
    if (index >= tokens.size())
    {
        return false;
    }
    const Token& token = tokens[index];
    return text.compare(token.begin, token.end - token.begin, word) == 0;
}

// For a texture(sN, coordinate) call whose sampler is tokens[index]: the index of its closing
// parenthesis, or 0 when the call has another shape.
std::size_t PlainReadEnd(const std::string& text, const std::vector<Token>& tokens, std::size_t index)
{
    // The word must be a whole token, so textureLod does not match. In "texture(s0, uv)" the
    // sampler is token 2 and the result is 5. The closing parenthesis can't be token 0, which
    // leaves 0 free to mean no.
    if (index < 2 || !TokenIs(text, tokens, index - 1, "(") || !TokenIs(text, tokens, index - 2, "texture") ||
        !TokenIs(text, tokens, index + 1, ","))
    {
        return 0;
    }
    // Counts brackets opened inside the coordinate. The comma in "f(a, b)" is at depth 1 and is
    // passed over; one at depth 0 starts a third argument, such as a bias, and rules the call out.
    int depth = 0;
    for (std::size_t i = index + 2; i < tokens.size(); ++i)
    {
        const char c = text[tokens[i].begin];
        if (c == '(' || c == '[')
        {
            ++depth;
        }
        else if ((c == ')' || c == ']') && depth > 0)
        {
            --depth;
        }
        else if (c == ')')
        {
            return i;
        }
        else if (c == ',' && depth == 0)
        {
            return 0;
        }
    }
    return 0;
}

// True when tokens[index] is a name (not a number or a sign).
bool IsName(const std::string& text, const std::vector<Token>& tokens, std::size_t index)
{
    const char c = text[tokens[index].begin];
    return IsNameCharacter(c) && !(c >= '0' && c <= '9');
}

// The index of the brace closing the block that tokens[from] is in (at depth 1 or more), or the
// last token.
std::size_t BlockEnd(const std::string& text, const std::vector<Token>& tokens, std::size_t from)
{
    // The block's own opening brace lies before from, so nested pairs cancel out and the first
    // brace to bring the depth to -1 is the one wanted. Without one the result is tokens.size(),
    // which the caller uses only as an upper bound.
    int depth = 0;
    for (std::size_t i = from; i < tokens.size(); ++i)
    {
        depth += TokenIs(text, tokens, i, "{") ? 1 : TokenIs(text, tokens, i, "}") ? -1 : 0;
        if (depth < 0)
        {
            return i;
        }
    }
    return tokens.size();
}

// True when the name is declared once at file scope as "<qualifier> vec2 name;" and no other
// declaration of it (a parameter, a local) hides it at any of the uses.
bool IsPlainVec2(const std::string& text, const std::vector<Token>& tokens, const std::string& name,
                 const char* qualifier, const std::vector<std::size_t>& uses, std::size_t* declaration = nullptr)
{
    // Counts file-scope declarations that fit and stops early when another one hides the name at a
    // use. The declaration index may have been written even when the result is false.
    std::size_t declarations = 0;
    int depth = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i)
    {
        depth += TokenIs(text, tokens, i, "{") ? 1 : TokenIs(text, tokens, i, "}") ? -1 : 0;
        if (!TokenIs(text, tokens, i, name.c_str()))
        {
            continue;
        }
        if (depth == 0 && i >= 2 && TokenIs(text, tokens, i - 1, "vec2") && TokenIs(text, tokens, i - 2, qualifier) &&
            TokenIs(text, tokens, i + 1, ";"))
        {
            ++declarations;
            if (declaration != nullptr)
            {
                *declaration = i;
            }
            continue;
        }
        // A name right before this one is taken for a type, as in "vec3 uv", with "return uv" as
        // the exception. After an operator or a bracket it is a plain use.
        if (i == 0 || !IsName(text, tokens, i - 1) || TokenIs(text, tokens, i - 1, "return"))
        {
            continue;
        }
        // Another declaration: a parameter hides the name in its function's body, a local until
        // the end of its block.
        std::size_t first = i;
        // For a parameter, skip to just past the brace opening the body, so that BlockEnd finds
        // the one closing it. A local starts at its own declaration, which leaves earlier uses in
        // the block alone.
        if (depth == 0)
        {
            while (first < tokens.size() && !TokenIs(text, tokens, first, "{"))
            {
                ++first;
            }
            ++first;
        }
        const std::size_t last = BlockEnd(text, tokens, first);
        for (std::size_t use : uses)
        {
            if (use >= first && use <= last)
            {
                return false;
            }
        }
    }
    return declarations == 1;
}
} // namespace

namespace OpenGl
{
std::string WithoutComments(const std::string& source)
{
    // Blanking instead of cutting keeps the length, so offsets and line numbers still match the
    // source.
    std::string text = source;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
    {
        if (text[i] == '/' && text[i + 1] == '/')
        {
            for (; i < text.size() && text[i] != '\n'; ++i)
            {
                text[i] = ' ';
            }
        }
        else if (text[i] == '/' && text[i + 1] == '*')
        {
            for (; i < text.size() && !(text[i] == '*' && i + 1 < text.size() && text[i + 1] == '/'); ++i)
            {
                text[i] = text[i] == '\n' ? '\n' : ' ';
            }
            // The loop above stops at the closing star, so the last two characters are blanked
            // here. In a comment that never closes, i is already at the end and nothing is
            // written.
            for (std::size_t k = i; k < text.size() && k < i + 2; ++k)
            {
                text[k] = ' ';
            }
        }
    }
    return text;
}

uint32_t ConstantUnits(const std::string& body, std::string* coordinates)
{
    // The caller's array must hold eight strings. Their old contents do not matter: each is
    // replaced or cleared by the end.
    const std::string text = WithoutComments(body);
    const std::vector<Token> tokens = Tokenise(text);
    uint32_t declared = 0;
    uint32_t read = 0;
    uint32_t other = 0;
    std::vector<std::size_t> uses[8];
    for (std::size_t i = 0; i < tokens.size(); ++i)
    {
        for (uint32_t unit = 0; unit < 8; ++unit)
        {
            if (!TokenIs(text, tokens, i, kSamplerNames[unit]))
            {
                continue;
            }
            const uint32_t bit = 1u << unit;
            if (i > 0 && TokenIs(text, tokens, i - 1, "sampler2D") && TokenIs(text, tokens, i + 1, ";"))
            {
                declared |= bit;
            }
            else if (const std::size_t end = PlainReadEnd(text, tokens, i); end != 0)
            {
                // "-" marks a unit read at more than one coordinate, or at one not a lone input.
                std::string name(1, '-');
                // With the sampler at i and the comma at i + 1, a lone name sits at i + 2 and the
                // parenthesis at i + 3. For "uv.xy" the parenthesis is at i + 5, so the mark
                // stays.
                if (end == i + 3 && IsName(text, tokens, i + 2))
                {
                    name.assign(text, tokens[i + 2].begin, tokens[i + 2].end - tokens[i + 2].begin);
                }
                uses[unit].push_back(i + 2);
                std::string& coordinate = coordinates[unit];
                // The first read stores its name. A second read at another name stores that name
                // and at once overwrites it with the mark. Later names differ from the mark and
                // end as the mark again, so it sticks.
                if ((read & bit) == 0 || coordinate != name)
                {
                    coordinate.swap(name);
                    if ((read & bit) != 0)
                    {
                        coordinate.assign(1, '-');
                    }
                }
                read |= bit;
            }
            else
            {
                other |= bit;
            }
        }
    }
    // Bit N stands for sampler sN. One use of another kind drops the unit: declared 3, read 3 and
    // other 2 give 3 & 3 & ~2 = 1, unit 0 alone.
    const uint32_t units = declared & read & ~other;
    for (uint32_t unit = 0; unit < 8; ++unit)
    {
        // Clearing the coordinate does not drop the unit. It stays in the result, only without a
        // single input to read it at.
        if ((units >> unit & 1u) == 0 || coordinates[unit] == "-" ||
            !IsPlainVec2(text, tokens, coordinates[unit], "in", uses[unit]))
        {
            coordinates[unit].clear();
        }
    }
    return units;
}

std::vector<AffineOutput> AffineOutputs(const std::string& body)
{
    const std::string text = WithoutComments(body);
    const std::vector<Token> tokens = Tokenise(text);
    std::vector<AffineOutput> outputs;
    auto is = [&](std::size_t index, const char* word) { return TokenIs(text, tokens, index, word); };
    for (std::size_t i = 2; i + 1 < tokens.size(); ++i)
    {
        if (!is(i - 2, "out") || !is(i - 1, "vec2") || !is(i + 1, ";"))
        {
            continue;
        }
        const std::string name = text.substr(tokens[i].begin, tokens[i].end - tokens[i].begin);
        std::size_t uses = 0;
        std::size_t assignment = 0;
        for (std::size_t k = 0; k < tokens.size(); ++k)
        {
            // Counts each mention except the declaration. With exactly one, nothing else in the
            // text reads or changes the output.
            if (k != i && is(k, name.c_str()))
            {
                ++uses;
                assignment = k;
            }
        }
        std::size_t declaration = 0;
        // The write must open a statement. After "if (x)" the token before it is a parenthesis, so
        // a write that may not happen is turned down.
        const bool statement = assignment > 0 && (is(assignment - 1, ";") || is(assignment - 1, "{") ||
                                                  is(assignment - 1, "}"));
        if (uses != 1 || !statement || !IsPlainVec2(text, tokens, name, "out", {assignment}, &declaration) ||
            declaration != i)
        {
            continue;
        }
        // Depth 1 is directly inside a function body. In a nested block the depth is 2 or more,
        // and the write there could be skipped or repeated.
        int depth = 0;
        for (std::size_t k = 0; k < assignment; ++k)
        {
            depth += is(k, "{") ? 1 : is(k, "}") ? -1 : 0;
        }
        const std::size_t a = assignment;
        if (depth != 1 || !is(a + 1, "="))
        {
            continue;
        }
        AffineOutput output;
        output.name = name;
        if (is(a + 2, "texCoord0") || is(a + 2, "texCoord1"))
        {
            output.set = is(a + 2, "texCoord1") ? 1 : 0;
        }
        else
        {
            continue;
        }
        // The coordinate is passed on unchanged, so constantRegister keeps the value a new
        // AffineOutput has.
        if (is(a + 3, ";"))
        {
            outputs.push_back(output);
            continue;
        }
        // * vc [ r ] . xy + vc [ r ] . zw ;
        const char* const shape[] = {"*", "vc", "[", nullptr, "]", ".", "xy", "+",
                                     "vc", "[", nullptr, "]", ".", "zw", ";"};
        // The shape starts at a + 3, so its null entries, 3 and 10, are tokens a + 6 and a + 13.
        // Null accepts any token here; the registers are checked below.
        bool matches = true;
        for (std::size_t k = 0; k < std::size(shape) && matches; ++k)
        {
            matches = shape[k] == nullptr ? a + 3 + k < tokens.size() : is(a + 3 + k, shape[k]);
        }
        if (!matches)
        {
            continue;
        }
        const std::string first = text.substr(tokens[a + 6].begin, tokens[a + 6].end - tokens[a + 6].begin);
        const std::string second = text.substr(tokens[a + 13].begin, tokens[a + 13].end - tokens[a + 13].begin);
        // Scale and offset must use the same literal register. The digit and length tests come
        // before std::stoi, so it can't throw: "12" gives 12, while an index such as "i" is turned
        // down.
        if (first != second || first.empty() || first.size() > 3 ||
            first.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(first) >= static_cast<int>(kVertexConstantRegisters))
        {
            continue;
        }
        output.constantRegister = std::stoi(first);
        outputs.push_back(output);
    }
    return outputs;
}

std::string WithConstantReads(const std::string& body, uint32_t units)
{
    const std::string text = WithoutComments(body);
    const std::vector<Token> tokens = Tokenise(text);
    std::string out;
    std::size_t copied = 0;
    for (std::size_t i = 2; i < tokens.size(); ++i)
    {
        for (uint32_t unit = 0; unit < 8; ++unit)
        {
            if ((units >> unit & 1u) != 0 && TokenIs(text, tokens, i, kSamplerNames[unit]) &&
                PlainReadEnd(text, tokens, i) != 0)
            {
                // Only the call's start, up to the comma, is replaced: "texture(s2, uv)" becomes
                // "ConstantSample2( uv)". The coordinate is copied later, so a read nested in it
                // is rewritten too. No definition of ConstantSampleN is added here.
                out.append(text, copied, tokens[i - 2].begin - copied);
                out += "ConstantSample";
                out += static_cast<char>('0' + unit);
                out += '(';
                copied = tokens[i + 1].end;
            }
        }
    }
    out.append(text, copied, std::string::npos);
    return out;
}
} // namespace OpenGl
