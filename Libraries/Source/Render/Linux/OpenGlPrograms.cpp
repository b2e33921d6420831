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
    return shader;
}

void OpenGlBackend::DestroyShader(GlHandle shader)
{
    for (auto it = m_programs.begin(); it != m_programs.end();)
    {
        if ((it->first >> 32) == shader || (it->first & 0xFFFFFFFFu) == shader)
        {
            if (m_program == &it->second)
            {
                glUseProgram(0);
                m_program = nullptr;
            }
            glDeleteProgram(it->second.program);
            it = m_programs.erase(it);
        }
        else
        {
            ++it;
        }
    }
    glDeleteShader(shader);
}

GlHandle OpenGlBackend::LinkProgram(GlHandle vertexShader, GlHandle pixelShader, String& log)
{
    const uint64_t key = (static_cast<uint64_t>(vertexShader) << 32) | pixelShader;
    auto found = m_programs.find(key);
    if (found != m_programs.end())
    {
        return found->second.program;
    }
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
        return 0;
    }
    Program& entry = m_programs[key];
    entry.program = program;
    entry.vc = glGetUniformLocation(program, "vc");
    entry.pc = glGetUniformLocation(program, "pc");
    entry.vi = glGetUniformLocation(program, "vi");
    entry.pi = glGetUniformLocation(program, "pi");
    // Samplers s0..s7 read texture units 0..7.
    GLuint current = m_program != nullptr ? m_program->program : 0;
    glUseProgram(program);
    for (int unit = 0; unit < 8; ++unit)
    {
        char name[4] = {'s', static_cast<char>('0' + unit), '\0', '\0'};
        const GLint location = glGetUniformLocation(program, name);
        if (location >= 0)
        {
            glUniform1i(location, unit);
        }
    }
    glUseProgram(current);
    entry.comparingUnits = ComparingUnits(program);
    return program;
}

void OpenGlBackend::UseProgram(GlHandle handle)
{
    m_program = nullptr;
    for (auto& [key, program] : m_programs)
    {
        if (program.program == handle)
        {
            m_program = &program;
        }
    }
    glUseProgram(handle);
    ApplyComparison(m_program != nullptr ? m_program->comparingUnits : 0);
}

void OpenGlBackend::SetVertexConstants(uint32_t first, const float* values, uint32_t count)
{
    CopyRegisters(m_vc[0], kVertexConstantRegisters, first, values, count);
}

void OpenGlBackend::SetPixelConstants(uint32_t first, const float* values, uint32_t count)
{
    CopyRegisters(m_pc[0], kPixelConstantRegisters, first, values, count);
}

void OpenGlBackend::SetVertexIntConstants(uint32_t first, const int32_t* values, uint32_t count)
{
    CopyRegisters(m_vi[0], kIntegerConstantRegisters, first, values, count);
}

void OpenGlBackend::SetPixelIntConstants(uint32_t first, const int32_t* values, uint32_t count)
{
    CopyRegisters(m_pi[0], kIntegerConstantRegisters, first, values, count);
}

void OpenGlBackend::UploadConstants()
{
    if (m_program->vc >= 0)
    {
        glUniform4fv(m_program->vc, kVertexConstantRegisters, m_vc[0]);
    }
    if (m_program->pc >= 0)
    {
        glUniform4fv(m_program->pc, kPixelConstantRegisters, m_pc[0]);
    }
    if (m_program->vi >= 0)
    {
        glUniform4iv(m_program->vi, kIntegerConstantRegisters, m_vi[0]);
    }
    if (m_program->pi >= 0)
    {
        glUniform4iv(m_program->pi, kIntegerConstantRegisters, m_pi[0]);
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
