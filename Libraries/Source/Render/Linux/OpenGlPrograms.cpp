/*
 * Compiles GLSL stages, links vertex and pixel pairs, and decides at draw time which linked
 * program runs. CompileShader records what the shader text reveals, LinkProgram joins the findings
 * of both stages, and PrepareDraw uses them to swap in a variant with texture reads turned into
 * constants, or an empty pixel shader when no colour is drawn. m_program is the pair the caller
 * selected, so UseProgram has to come before PrepareDraw; m_currentProgram mirrors what GL has in
 * use, and a mismatch would make a needed glUseProgram be skipped. Constants sit in banks with
 * generation counters, from which UploadConstants tells what a program still lacks.
 */
#include "Render/Linux/GlslReads.h"
#include "Render/Linux/OpenGlBackendInternal.h"

#include <algorithm>
#include <cmath>

namespace
{
std::string ReadLogText(GLuint object, bool program)
{
    GLint length = 0;
    program ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length) : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // GL's length counts the terminating null and is 0 when there is no log, so the buffer holds
    // at least one character.
    std::string text(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    GLsizei written = 0;
    program ? glGetProgramInfoLog(object, length, &written, text.data())
            : glGetShaderInfoLog(object, length, &written, text.data());
    // The count written leaves out the terminating null: the resize drops it, and an absent log
    // becomes an empty text.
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
// Returns 0 with the log filled on failure; on success the log is left as it was.
GlHandle OpenGlBackend::CompileShader(ShaderStage stage, const char* source, String& log)
{
    const GLuint shader = glCreateShader(stage == ShaderStage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    // The source's own #version line stays first; the prologue follows it.
    const char* body = source;
    // Used when the source does not open with a #version line of its own.
    std::string version = "#version 330 core\n";
    if (std::strncmp(source, "#version", 8) == 0)
    {
        const char* end = std::strchr(source, '\n');
        // The newline goes with the version, so the prologue starts on a fresh line: in "#version
        // 330\nvoid..." it is at index 12, 13 characters are copied and the body starts at "void".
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
        // MakeVariant compiles this text again with other defines, so it has to outlive the
        // caller's source.
        PixelSource& kept = m_pixelSources[shader];
        kept.version = version;
        kept.body = body;
        kept.constantUnits = ConstantUnits(kept.body, kept.coordinates);
        const std::string text = WithoutComments(kept.body);
        // A shader that may drop a pixel or write its own depth cannot be exchanged for an empty
        // one. The search is for plain text, so a name like "discarded" also clears the flag,
        // which merely costs the shortcut; comments are stripped first so that their words do not.
        kept.colourOnly = text.find("discard") == std::string::npos && text.find("gl_FragDepth") == std::string::npos;
    }
    else
    {
        std::vector<AffineOutput> outputs = AffineOutputs(body);
        if (!outputs.empty())
        {
            m_affineOutputs[shader] = std::move(outputs);
        }
    }
    return shader;
}

// Frees the pair with its variants and its depth-only program. The entry in m_programs is left to
// the caller, which may be iterating over that map.
void OpenGlBackend::DestroyLinked(LinkedProgram* linked)
{
    for (ProgramVariant* variant : linked->variants)
    {
        // GL keeps a deleted program alive while it is in use, and may later give its name to
        // another, which would then look current already. The test against 0 passes over variants
        // that failed to build.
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
        // The empty pixel shader is shared between pairs, so just the program goes here.
        glDeleteProgram(linked->depthOnly.program);
    }
    if (m_currentProgram == linked->base.program)
    {
        glUseProgram(0);
        m_currentProgram = 0;
    }
    // PrepareDraw reads through m_program, so it must not point at freed memory; a new UseProgram
    // is needed before the next draw.
    if (m_program == linked)
    {
        m_program = nullptr;
    }
    m_programsByName.erase(linked->base.program);
    glDeleteProgram(linked->base.program);
    delete linked;
}

// Programs linked from the shader go first. LinkProgram finds them by shader names, which GL may
// hand out again, and a stale entry would then answer for a different shader.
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
    m_affineOutputs.erase(shader);
    glDeleteShader(shader);
}

// Shared by base programs, variants and depth-only programs. The entry is written once the link
// has succeeded; on failure it is untouched and the log is filled.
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
    // Attribute bindings take effect at the link, so they must be made before it.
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
    entry.vcActive = 0;
    // Counts the leading registers the linker kept, stopping at the first that is missing or does
    // not directly follow the one before. With vc at location 5 and vc[0] to vc[2] at 5, 6 and 7,
    // a missing vc[3] gives -1 and the count is 3. UploadConstants relies on this run when it adds
    // a register number to the location.
    while (entry.vc >= 0 && entry.vcActive < kVertexConstantRegisters &&
           glGetUniformLocation(program, ("vc[" + std::to_string(entry.vcActive) + "]").c_str()) ==
               entry.vc + static_cast<GLint>(entry.vcActive))
    {
        ++entry.vcActive;
    }
    // A bank the shader does not use has location -1, which UploadConstants skips.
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
    // glUniform1i acts on the program in use, hence the switch above. m_currentProgram was not
    // changed by it, so the program it names comes back here.
    glUseProgram(m_currentProgram);
    entry.comparingUnits = ComparingUnits(program);
    return true;
}

// Links a pair once and returns the same program name for later requests. Returns 0 with the log
// filled when the link fails, and caches nothing then, so the next request tries again.
GlHandle OpenGlBackend::LinkProgram(GlHandle vertexShader, GlHandle pixelShader, String& log)
{
    // The vertex shader's name is the high half: vertex 3 with pixel 7 gives 0x0000000300000007.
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
        auto outputs = m_affineOutputs.find(vertexShader);
        for (uint32_t unit = 0; unit < 8 && outputs != m_affineOutputs.end(); ++unit)
        {
            const std::string& coordinate = source->second.coordinates[unit];
            // Just units whose read can become a constant and whose coordinate has a known name
            // are matched with the vertex shader's outputs.
            if ((linked->constantUnits >> unit & 1u) == 0 || coordinate.empty())
            {
                continue;
            }
            for (const AffineOutput& output : outputs->second)
            {
                if (output.name == coordinate)
                {
                    // Tells PrepareDraw which vertex coordinate set feeds the unit and which
                    // constant register scales and shifts it; a negative register means it passes
                    // through unchanged.
                    linked->coordinateUnits |= 1u << unit;
                    linked->coordinateSet[unit] = output.set;
                    linked->coordinateRegister[unit] = output.constantRegister;
                }
            }
        }
    }
    m_programs[key] = linked;
    // UseProgram is given nothing but the program name, so the pair must be found by that as well.
    m_programsByName[entry.program] = linked;
    return entry.program;
}

// A name not in m_programsByName, 0 included, is bound at once and clears m_program.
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
    // The base program's mask serves its variants too: LinkProgram took comparing units out of
    // constantUnits, so a variant does not fold them.
    ApplyComparison(m_program != nullptr ? m_program->base.comparingUnits : 0);
}

// A match may be a variant that failed to build and has no program; the caller has to check for
// that.
ProgramVariant* OpenGlBackend::FindVariant(const LinkedProgram& linked, uint32_t units, const uint32_t* colours)
{
    for (ProgramVariant* variant : linked.variants)
    {
        if (variant->units == units && std::memcmp(variant->colours, colours, sizeof(variant->colours)) == 0)
        {
            return variant;
        }
    }
    return nullptr;
}

// Does not return null: the result, built or failed, belongs to the pair's list and is freed by
// DestroyLinked.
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
            // Red is the low byte. The colour 0xFF804020 on unit 2 defines ConstantSample2(c) as
            // vec4(32.0, 64.0, 128.0, 255.0) * (1.0 / 255.0).
            const uint32_t c = colours[unit];
            defines += "#define ConstantSample" + std::to_string(unit) + "(c) (vec4(" +
                       std::to_string(c & 0xFF) + ".0, " + std::to_string(c >> 8 & 0xFF) + ".0, " +
                       std::to_string(c >> 16 & 0xFF) + ".0, " + std::to_string(c >> 24) + ".0) * (1.0 / 255.0))\n";
        }
    }
    const std::string body = WithConstantReads(source.body, units);
    const GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
    // GLSL wants #version ahead of everything but blanks and comments, so the defines follow it,
    // and they precede the body they are meant for.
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

// Gives the pair's program with an empty pixel shader, or null when the real one affects depth or
// the link failed. The work is tried once per pair, and a refusal is remembered as well.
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
            // The compile status is not read: a shader that did not compile makes the link below
            // fail.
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
    // A program of 0 stands for both an earlier refusal and a failed link, so later calls also
    // give null.
    return linked.depthOnly.program != 0 ? &linked.depthOnly : nullptr;
}

// Works out on the CPU the colour a sampler would return at one coordinate. False means the answer
// is not certain, and the unit then has to read its texture.
bool OpenGlBackend::ReadAt(uint32_t unit, const PlainTexture& texture, float u, float v, uint32_t& colour) const
{
    const uint32_t* filters = m_filters[unit];
    // Without a kept copy of level 0, with border addressing or with anisotropic filtering in
    // effect, the result cannot be told here.
    if (texture.texels.empty() || (m_borderUnits >> unit & 1u) != 0 ||
        (m_anisotropy && (filters[0] == kFilterAnisotropic || filters[1] == kFilterAnisotropic)))
    {
        return false;
    }
    // With the coordinate the same at every pixel there is no footprint: level 0, magnified.
    const bool linear = filters[1] != kFilterPoint;
    const uint32_t size[2] = {texture.width, texture.height};
    // Texel centres lie at halves, so a linear read shifts by 0.5: u = 0.5 on a width of 4 gives
    // 1.5, which is texels 1 and 2 at equal weight.
    const float at[2] = {u * float(size[0]) - (linear ? 0.5f : 0.0f), v * float(size[1]) - (linear ? 0.5f : 0.0f)};
    int64_t texel[2][2] = {};
    float weight[2] = {};
    for (uint32_t axis = 0; axis < 2; ++axis)
    {
        // Written as a negated test so that NaN fails too. The limit keeps the conversion to an
        // integer in range.
        if (!(std::fabs(at[axis]) < 1.0e6f))
        {
            return false;
        }
        const float whole = std::floor(at[axis]);
        const float fraction = at[axis] - whole;
        const int64_t n = int64_t(size[axis]);
        int64_t second = int64_t(whole) + 1;
        if (!linear)
        {
            // On a texel edge the rasteriser's rounding may pick either side: both are tried below.
            constexpr float kEdge = 1.0f / 1024.0f;
            // At 3.0002 texels 3 and 2 are tried, at 3.9995 texels 3 and 4, and at 3.5 texel 3
            // alone.
            second = fraction < kEdge ? int64_t(whole) - 1 : fraction > 1.0f - kEdge ? second : int64_t(whole);
        }
        texel[axis][0] = int64_t(whole);
        texel[axis][1] = second;
        weight[axis] = linear ? fraction : 0.0f;
        for (int64_t& t : texel[axis])
        {
            // The remainder of a negative number is negative in C++, so n is added and the
            // remainder taken again: texel -1 of 4 becomes 3. Kept texels imply a size above zero,
            // so n is not 0.
            t = m_addresses[unit][axis] == kAddressClamp ? std::clamp<int64_t>(t, 0, n - 1) : ((t % n) + n) % n;
        }
    }
    const uint32_t bytes = texture.format == TexelFormat::Rgba8 ? 4 : texture.format == TexelFormat::GreyAlpha8 ? 2 : 1;
    auto rgba = [&](int64_t x, int64_t y, float* out) {
        const uint8_t* t = &texture.texels[(std::size_t(y) * texture.width + std::size_t(x)) * bytes];
        // Matches the swizzle set by CreateTexture: grey 5 reads as (5, 5, 5, 255), and grey 5
        // with alpha 200 as (5, 5, 5, 200).
        const uint8_t value[4] = {t[0], bytes == 4 ? t[1] : t[0], bytes == 4 ? t[2] : t[0],
                                  bytes == 4 ? t[3] : bytes == 2 ? t[1] : uint8_t(255)};
        for (int c = 0; c < 4; ++c)
        {
            out[c] = float(value[c]);
        }
    };
    float corner[4][4];
    for (int i = 0; i < 4; ++i)
    {
        // Bit 0 of the index picks the column and bit 1 the row, so corners 0 and 1 share the
        // first row.
        rgba(texel[0][i & 1], texel[1][i >> 1], corner[i]);
    }
    // Built apart: a read that fails part-way leaves the caller's colour as it was.
    uint32_t read = 0;
    for (int c = 0; c < 4; ++c)
    {
        // For a point read the candidates must agree, or the texel the rasteriser would pick is
        // unknown.
        if (!linear && (corner[0][c] != corner[1][c] || corner[0][c] != corner[2][c] || corner[0][c] != corner[3][c]))
        {
            return false;
        }
        // Blends along the rows, then between them: 0 and 100 over 100 and 200 at weights of 0.5
        // give 50, 150 and finally 100. A point read has zero weights and yields corner 0.
        const float top = corner[0][c] + (corner[1][c] - corner[0][c]) * weight[0];
        const float bottom = corner[2][c] + (corner[3][c] - corner[2][c]) * weight[0];
        const float value = top + (bottom - top) * weight[1];
        read |= uint32_t(std::clamp(std::lround(value), 0l, 255l)) << (8 * c);
    }
    colour = read;
    return true;
}

// Picks the program for the draw, makes it current and brings its constants up to date. m_program
// must be set. A null range rules out folding by shared coordinate, while textures of one colour
// still fold.
Program* OpenGlBackend::PrepareDraw(const DrawRange* range)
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
        // Of those, the units read at the draw's one coordinate.
        uint32_t coordinateUnits = 0;
        // Zero for every unit not folded: variants are told apart by all eight.
        uint32_t colours[8] = {};
        // Each texture-coordinate set is looked up once for the draw, whatever units read it.
        const OneCoordinate* ones[2] = {};
        bool looked[2] = {};
        for (uint32_t unit = 0; unit < 8; ++unit)
        {
            if ((candidates >> unit & 1u) == 0 || m_units[unit] == 0)
            {
                continue;
            }
            auto texture = m_textures.find(m_units[unit]);
            // Target textures are kept in another map, so they end here and are read normally:
            // their contents change with drawing.
            if (texture == m_textures.end())
            {
                continue;
            }
            if (texture->second.oneColour)
            {
                const uint8_t* c = texture->second.colour;
                units |= 1u << unit;
                colours[unit] = uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 24;
                continue;
            }
            // A draw whose vertices share one coordinate reads one value wherever the coordinate
            // is theirs, transformed the same for all.
            if (range == nullptr || (m_program->coordinateUnits >> unit & 1u) == 0 || texture->second.texels.empty())
            {
                continue;
            }
            const uint32_t set = m_program->coordinateSet[unit];
            // The flag is separate from the pointer because null is itself an answer: the set has
            // no single coordinate.
            if (!looked[set])
            {
                ones[set] = FindOneCoordinate(*range, set);
                looked[set] = true;
            }
            const OneCoordinate* one = ones[set];
            if (one == nullptr)
            {
                continue;
            }
            float u = one->coordinate[0];
            float v = one->coordinate[1];
            if (const int32_t r = m_program->coordinateRegister[unit]; r >= 0)
            {
                // The register holds the scale in its first two values and the offset in the last
                // two: with (2, 2, 0.5, 0), u = 0.25 becomes 1.0. A moving offset can therefore
                // ask for a new colour at each draw, which is why such variants are capped below.
                u = u * m_vc[r][0] + m_vc[r][2];
                v = v * m_vc[r][1] + m_vc[r][3];
            }
            if (ReadAt(unit, texture->second, u, v, colours[unit]))
            {
                units |= 1u << unit;
                coordinateUnits |= 1u << unit;
            }
        }
        ProgramVariant* chosen = units != 0 ? FindVariant(*m_program, units, colours) : nullptr;
        // The cap stops new compiles only; a variant already built for these colours is still
        // used.
        if (chosen == nullptr && coordinateUnits != 0 && m_program->coordinateVariants >= kCoordinateVariants)
        {
            // No more compiled for reads at one coordinate: those units read their textures.
            units &= ~coordinateUnits;
            for (uint32_t unit = 0; unit < 8; ++unit)
            {
                // FindVariant compares all eight colours, so those of units given up must return
                // to zero.
                colours[unit] = (coordinateUnits >> unit & 1u) != 0 ? 0 : colours[unit];
            }
            coordinateUnits = 0;
            chosen = units != 0 ? FindVariant(*m_program, units, colours) : nullptr;
        }
        if (chosen == nullptr && units != 0)
        {
            chosen = MakeVariant(*m_program, units, colours);
            // Counted even when the build failed, since the attempt cost a compile all the same.
            m_program->coordinateVariants += coordinateUnits != 0 ? 1u : 0u;
        }
        // With no variant, or one that failed, the base program stays the target.
        if (chosen != nullptr && chosen->program.program != 0)
        {
            target = &chosen->program;
        }
    }
    if (target->program != m_currentProgram)
    {
        glUseProgram(target->program);
        m_currentProgram = target->program;
    }
    // glUniform writes to the program in use, so this must come after the switch above.
    UploadConstants(*target);
    return target;
}

void OpenGlBackend::SetVertexConstants(uint32_t first, const float* values, uint32_t count)
{
    if (CopyRegisters(m_vc[0], kVertexConstantRegisters, first, values, count))
    {
        ++m_constantGenerations[0];
        // Comparing r - first with count avoids the sum first + count, which could wrap.
        for (uint32_t r = first; r < kVertexConstantRegisters && r - first < count; ++r)
        {
            m_vcChanged[r] = m_constantGenerations[0];
        }
    }
}

void OpenGlBackend::SetPixelConstants(uint32_t first, const float* values, uint32_t count)
{
    // This bank has no stamps per register: one change sends the whole bank again, as with the
    // integer banks.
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

// The program passed must be the current one.
void OpenGlBackend::UploadConstants(Program& program)
{
    // A program keeps its uniforms: only banks changed since its last draw go again.
    if (program.vc >= 0 && program.uploaded[0] != m_constantGenerations[0])
    {
        // Only the registers changed since, of those the program uses: a draw's new world matrix is
        // four of the light pass's twenty-four.
        uint32_t low = program.vcActive;
        // A low above high means that nothing changed. With 24 active registers of which 4 to 7
        // changed, low ends at 4 and high at 7, and four are sent; unchanged registers in between
        // go along with their present values.
        uint32_t high = 0;
        for (uint32_t r = 0; r < program.vcActive; ++r)
        {
            if (m_vcChanged[r] > program.uploaded[0])
            {
                low = r < low ? r : low;
                high = r;
            }
        }
        // The bank exists but its element locations could not be counted, so the whole of it is
        // sent.
        if (program.vcActive == 0)
        {
            glUniform4fv(program.vc, kVertexConstantRegisters, m_vc[0]);
        }
        else if (low <= high)
        {
            glUniform4fv(program.vc + static_cast<GLint>(low), static_cast<GLsizei>(high - low + 1), m_vc[low]);
        }
        // Recorded even when no register was sent: the changes lay beyond those this program uses.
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

// Returns a bit for each unit read through a shadow sampler: s3 of that type sets bit 3, the value
// 8.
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
        // A longer name is cut to seven characters by the buffer, and still fails the test for an
        // end after the digit.
        if (type == GL_SAMPLER_2D_SHADOW && name[0] == 's' && name[1] >= '0' && name[1] <= '7' && name[2] == '\0')
        {
            units |= 1u << (name[1] - '0');
        }
    }
    return units;
}

} // namespace OpenGl
