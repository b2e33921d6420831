#include "Render/Linux/OpenGlBackendInternal.h"

namespace
{
std::string ReadLogText(GLuint object, bool program)
{
    GLint length = 0;
    program ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length) : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    std::string text(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    GLsizei written = 0;
    program ? glGetProgramInfoLog(object, length, &written, text.data())
            : glGetShaderInfoLog(object, length, &written, text.data());
    text.resize(static_cast<std::size_t>(written));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
    {
        text.pop_back();
    }
    return text;
}

String ReadLog(GLuint object, bool program)
{
    return String(ReadLogText(object, program).c_str());
}

struct Token
{
    std::size_t begin;
    std::size_t end;
};

bool IsNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The source with its comments blanked out (line breaks kept), so names in them count for nothing.
std::string WithoutComments(const std::string& source)
{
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
            for (std::size_t k = i; k < text.size() && k < i + 2; ++k)
            {
                text[k] = ' ';
            }
        }
    }
    return text;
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
    if (index < 2 || !TokenIs(text, tokens, index - 1, "(") || !TokenIs(text, tokens, index - 2, "texture") ||
        !TokenIs(text, tokens, index + 1, ","))
    {
        return 0;
    }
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

const char* const kSamplerNames[8] = {"s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7"};

// Units declared sampler2D and read only through texture(sN, coordinate).
uint32_t ConstantUnits(const std::string& body)
{
    const std::string text = WithoutComments(body);
    const std::vector<Token> tokens = Tokenise(text);
    uint32_t declared = 0;
    uint32_t read = 0;
    uint32_t other = 0;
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
            else if (PlainReadEnd(text, tokens, i) != 0)
            {
                read |= bit;
            }
            else
            {
                other |= bit;
            }
        }
    }
    return declared & read & ~other;
}

// The body with every texture(sN, c) of the given units turned into ConstantSampleN(c).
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
} // namespace

namespace OpenGl
{
GlHandle OpenGlBackend::CompileShader(ShaderStage stage, const char* source, String& log)
{
    const GLuint shader = glCreateShader(stage == ShaderStage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    // The source's own #version line stays first; the prologue follows it.
    const char* body = source;
    std::string version = "#version 330 core\n";
    if (std::strncmp(source, "#version", 8) == 0)
    {
        const char* end = std::strchr(source, '\n');
        version.assign(source, end != nullptr ? static_cast<std::size_t>(end - source + 1) : std::strlen(source));
        body = end != nullptr ? end + 1 : "";
    }
    const char* parts[3] = {version.c_str(), OpenGlShaderPrologue(m_clipControl), body};
    glShaderSource(shader, 3, parts, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE)
    {
        log = ReadLog(shader, false);
        glDeleteShader(shader);
        return 0;
    }
    if (stage == ShaderStage::Pixel)
    {
        PixelSource& kept = m_pixelSources[shader];
        kept.version = version;
        kept.body = body;
        kept.constantUnits = ConstantUnits(kept.body);
        const std::string text = WithoutComments(kept.body);
        kept.colourOnly = text.find("discard") == std::string::npos && text.find("gl_FragDepth") == std::string::npos;
    }
    return shader;
}

void OpenGlBackend::DestroyLinked(LinkedProgram* linked)
{
    for (ProgramVariant* variant : linked->variants)
    {
        if (m_currentProgram == variant->program.program && m_currentProgram != 0)
        {
            glUseProgram(0);
            m_currentProgram = 0;
        }
        glDeleteProgram(variant->program.program);
        glDeleteShader(variant->pixelShader);
        delete variant;
    }
    if (linked->depthOnly.program != 0)
    {
        if (m_currentProgram == linked->depthOnly.program)
        {
            glUseProgram(0);
            m_currentProgram = 0;
        }
        glDeleteProgram(linked->depthOnly.program);
    }
    if (m_currentProgram == linked->base.program)
    {
        glUseProgram(0);
        m_currentProgram = 0;
    }
    if (m_program == linked)
    {
        m_program = nullptr;
    }
    m_programsByName.erase(linked->base.program);
    glDeleteProgram(linked->base.program);
    delete linked;
}

void OpenGlBackend::DestroyShader(GlHandle shader)
{
    for (auto it = m_programs.begin(); it != m_programs.end();)
    {
        if (it->second->vertexShader == shader || it->second->pixelShader == shader)
        {
            DestroyLinked(it->second);
            it = m_programs.erase(it);
        }
        else
        {
            ++it;
        }
    }
    m_pixelSources.erase(shader);
    glDeleteShader(shader);
}

bool OpenGlBackend::LinkInto(Program& entry, GLuint vertexShader, GLuint pixelShader, String& log)
{
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, pixelShader);
    // Attribute locations follow the vertex layout's element kinds.
    glBindAttribLocation(program, 0, "position");
    glBindAttribLocation(program, 1, "normal");
    glBindAttribLocation(program, 2, "colour");
    glBindAttribLocation(program, 3, "texCoord0");
    glBindAttribLocation(program, 4, "texCoord1");
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
    {
        log = ReadLog(program, true);
        glDeleteProgram(program);
        return false;
    }
    entry.program = program;
    entry.vc = glGetUniformLocation(program, "vc");
    entry.pc = glGetUniformLocation(program, "pc");
    entry.vi = glGetUniformLocation(program, "vi");
    entry.pi = glGetUniformLocation(program, "pi");
    // Samplers s0..s7 read texture units 0..7.
    glUseProgram(program);
    for (int unit = 0; unit < 8; ++unit)
    {
        const GLint location = glGetUniformLocation(program, kSamplerNames[unit]);
        if (location >= 0)
        {
            glUniform1i(location, unit);
        }
    }
    glUseProgram(m_currentProgram);
    entry.comparingUnits = ComparingUnits(program);
    return true;
}

GlHandle OpenGlBackend::LinkProgram(GlHandle vertexShader, GlHandle pixelShader, String& log)
{
    const uint64_t key = (static_cast<uint64_t>(vertexShader) << 32) | pixelShader;
    auto found = m_programs.find(key);
    if (found != m_programs.end())
    {
        return found->second->base.program;
    }
    Program entry;
    if (!LinkInto(entry, vertexShader, pixelShader, log))
    {
        return 0;
    }
    LinkedProgram* linked = new LinkedProgram;
    linked->vertexShader = vertexShader;
    linked->pixelShader = pixelShader;
    linked->base = entry;
    auto source = m_pixelSources.find(pixelShader);
    if (source != m_pixelSources.end())
    {
        // A comparing sampler reads no colour of its texture.
        linked->constantUnits = source->second.constantUnits & ~entry.comparingUnits;
    }
    m_programs[key] = linked;
    m_programsByName[entry.program] = linked;
    return entry.program;
}

void OpenGlBackend::UseProgram(GlHandle handle)
{
    auto found = m_programsByName.find(handle);
    m_program = found != m_programsByName.end() ? found->second : nullptr;
    // A program of ours is made current at the draw, which may pick a variant of it.
    if (m_program == nullptr && handle != m_currentProgram)
    {
        glUseProgram(handle);
        m_currentProgram = handle;
    }
    ApplyComparison(m_program != nullptr ? m_program->base.comparingUnits : 0);
}

ProgramVariant* OpenGlBackend::MakeVariant(LinkedProgram& linked, uint32_t units, const uint32_t* colours)
{
    ProgramVariant* variant = new ProgramVariant;
    variant->units = units;
    std::memcpy(variant->colours, colours, sizeof(variant->colours));
    linked.variants.push_back(variant);
    const PixelSource& source = m_pixelSources[linked.pixelShader];
    // The colour as the sampler returns an 8-bit texel: the value times the nearest float to 1/255.
    std::string defines;
    for (uint32_t unit = 0; unit < 8; ++unit)
    {
        if ((units >> unit & 1u) != 0)
        {
            const uint32_t c = colours[unit];
            defines += "#define ConstantSample" + std::to_string(unit) + "(c) (vec4(" +
                       std::to_string(c & 0xFF) + ".0, " + std::to_string(c >> 8 & 0xFF) + ".0, " +
                       std::to_string(c >> 16 & 0xFF) + ".0, " + std::to_string(c >> 24) + ".0) * (1.0 / 255.0))\n";
        }
    }
    const std::string body = WithConstantReads(source.body, units);
    const GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
    const char* parts[4] = {source.version.c_str(), defines.c_str(), OpenGlShaderPrologue(m_clipControl),
                            body.c_str()};
    glShaderSource(shader, 4, parts, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    String log;
    // A variant that fails stays in the list empty, so the full program draws and nothing is tried again.
    if (compiled != GL_TRUE || !LinkInto(variant->program, linked.vertexShader, shader, log))
    {
        glDeleteShader(shader);
        variant->program = Program();
        return variant;
    }
    variant->pixelShader = shader;
    return variant;
}

Program* OpenGlBackend::DepthOnly(LinkedProgram& linked)
{
    if (!linked.depthOnlyTried)
    {
        linked.depthOnlyTried = true;
        auto source = m_pixelSources.find(linked.pixelShader);
        if (source == m_pixelSources.end() || !source->second.colourOnly)
        {
            return nullptr;
        }
        if (m_emptyPixelShader == 0)
        {
            static const char* const kEmpty = "#version 330 core\nvoid main()\n{\n}\n";
            m_emptyPixelShader = glCreateShader(GL_FRAGMENT_SHADER);
            glShaderSource(m_emptyPixelShader, 1, &kEmpty, nullptr);
            glCompileShader(m_emptyPixelShader);
        }
        String log;
        if (!LinkInto(linked.depthOnly, linked.vertexShader, m_emptyPixelShader, log))
        {
            linked.depthOnly = Program();
        }
    }
    return linked.depthOnly.program != 0 ? &linked.depthOnly : nullptr;
}

Program* OpenGlBackend::PrepareDraw()
{
    Program* target = &m_program->base;
    const uint32_t candidates = m_program->constantUnits & ~m_borderUnits;
    // Without a colour to draw to, the rasteriser still sets up and interpolates every value the
    // pixel shader reads, for nothing: an empty one leaves the same depth.
    Program* depthOnly = m_boundColour != 0 && m_targetDrawBuffer == GL_NONE ? DepthOnly(*m_program) : nullptr;
    if (depthOnly != nullptr)
    {
        target = depthOnly;
    }
    else if (candidates != 0)
    {
        uint32_t units = 0;
        uint32_t colours[8] = {};
        for (uint32_t unit = 0; unit < 8; ++unit)
        {
            if ((candidates >> unit & 1u) == 0 || m_units[unit] == 0)
            {
                continue;
            }
            auto texture = m_textures.find(m_units[unit]);
            if (texture != m_textures.end() && texture->second.oneColour)
            {
                const uint8_t* c = texture->second.colour;
                units |= 1u << unit;
                colours[unit] = uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 24;
            }
        }
        if (units != 0)
        {
            ProgramVariant* chosen = nullptr;
            for (ProgramVariant* variant : m_program->variants)
            {
                if (variant->units == units && std::memcmp(variant->colours, colours, sizeof(colours)) == 0)
                {
                    chosen = variant;
                    break;
                }
            }
            if (chosen == nullptr)
            {
                chosen = MakeVariant(*m_program, units, colours);
            }
            if (chosen->program.program != 0)
            {
                target = &chosen->program;
            }
        }
    }
    if (target->program != m_currentProgram)
    {
        glUseProgram(target->program);
        m_currentProgram = target->program;
    }
    UploadConstants(*target);
    return target;
}

void OpenGlBackend::SetVertexConstants(uint32_t first, const float* values, uint32_t count)
{
    m_constantGenerations[0] += CopyRegisters(m_vc[0], kVertexConstantRegisters, first, values, count) ? 1 : 0;
}

void OpenGlBackend::SetPixelConstants(uint32_t first, const float* values, uint32_t count)
{
    m_constantGenerations[1] += CopyRegisters(m_pc[0], kPixelConstantRegisters, first, values, count) ? 1 : 0;
}

void OpenGlBackend::SetVertexIntConstants(uint32_t first, const int32_t* values, uint32_t count)
{
    m_constantGenerations[2] += CopyRegisters(m_vi[0], kIntegerConstantRegisters, first, values, count) ? 1 : 0;
}

void OpenGlBackend::SetPixelIntConstants(uint32_t first, const int32_t* values, uint32_t count)
{
    m_constantGenerations[3] += CopyRegisters(m_pi[0], kIntegerConstantRegisters, first, values, count) ? 1 : 0;
}

void OpenGlBackend::UploadConstants(Program& program)
{
    // A program keeps its uniforms: only banks changed since its last draw go again.
    if (program.vc >= 0 && program.uploaded[0] != m_constantGenerations[0])
    {
        glUniform4fv(program.vc, kVertexConstantRegisters, m_vc[0]);
        program.uploaded[0] = m_constantGenerations[0];
    }
    if (program.pc >= 0 && program.uploaded[1] != m_constantGenerations[1])
    {
        glUniform4fv(program.pc, kPixelConstantRegisters, m_pc[0]);
        program.uploaded[1] = m_constantGenerations[1];
    }
    if (program.vi >= 0 && program.uploaded[2] != m_constantGenerations[2])
    {
        glUniform4iv(program.vi, kIntegerConstantRegisters, m_vi[0]);
        program.uploaded[2] = m_constantGenerations[2];
    }
    if (program.pi >= 0 && program.uploaded[3] != m_constantGenerations[3])
    {
        glUniform4iv(program.pi, kIntegerConstantRegisters, m_pi[0]);
        program.uploaded[3] = m_constantGenerations[3];
    }
}

uint32_t OpenGlBackend::ComparingUnits(GLuint program)
{
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    uint32_t units = 0;
    for (GLint i = 0; i < count; ++i)
    {
        char name[8] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, static_cast<GLuint>(i), sizeof(name), nullptr, &size, &type, name);
        if (type == GL_SAMPLER_2D_SHADOW && name[0] == 's' && name[1] >= '0' && name[1] <= '7' && name[2] == '\0')
        {
            units |= 1u << (name[1] - '0');
        }
    }
    return units;
}

} // namespace OpenGl
