/*
 * Turns a parsed tree of effect designs into checked structures, then into particle records and
 * the sprite images they draw. ReadEffectDesigns fills EffectDesigns through ReadDesign and uses
 * CheckChildren to make sure that the nesting of children ends. The writing half relies on those
 * checks: it indexes factions and looks up designs without testing again. GenerateEffects expands
 * an effect once per faction where its name holds {faction}, and WriteEmitter recurses through the
 * children, appending JSON to one Writer per effect. Records refer to each other by name, and each
 * is written after the ones it names.
 */
#include "ModelGenerator/Effects.h"

#include "ModelGenerator/Mesh.h"
#include "ModelGenerator/SourceReader.h"
#include "ModelGenerator/Textures.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <numbers>

namespace
{
constexpr double kRadians = std::numbers::pi / 180.0;
const char* const kFactionWord = "{faction}";
// Writer::Object pastes names into JSON without escaping, so a quote in a name would end the
// string early. The reader refuses such names with this message.
const char* const kPlainName = "a name is not empty and holds no quote, backslash or control character";
// Deeper than any effect needs; a loop of children is a mistake, not a design.
constexpr int kMaxChildDepth = 4;
// Each child is written out once per parent emitter, so a fan of children multiplies the records.
constexpr int kMaxDesignEmitters = 64;

// The sprites the emitters draw: white, so the tint and colour curves give them their colour.
struct Sprite
{
    const char* name;
    int kind; // 0 soft disc, 1 low-poly chip, 2 leaf
};
// One table serves both sides: ReadDesign accepts only these names as a texture, and
// GenerateEffects makes an image for each. A new kind also needs its own branch in SpriteImage,
// where anything but 0 and 1 draws the leaf.
const Sprite kSprites[] = {{"Graphics/Textures/Effects/particle_soft.tga", 0},
                           {"Graphics/Textures/Effects/particle_chip.tga", 1},
                           {"Graphics/Textures/Effects/particle_leaf.tga", 2}};

// Tests each pixel against a formula for the shape: alpha carries the outline and a grey level the
// shading. Only the soft disc has partial alpha; the other two are cut hard at the edge.
Image SpriteImage(int kind)
{
    const int size = 64;
    Image image;
    image.width = size;
    image.height = size;
    image.rgba.assign(static_cast<std::size_t>(size * size * 4), 0);
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            // Samples pixel centres on a square from -1 to 1: x = 0 gives -0.984375 and x = 63
            // gives 0.984375, so the sprite is exactly centred.
            const double u = (x + 0.5) / size * 2.0 - 1.0;
            const double v = (y + 0.5) / size * 2.0 - 1.0;
            double alpha = 0.0;
            double shade = 1.0;
            if (kind == 0)
            {
                // The falloff is 1 at the centre, 0.5 at r = 0.5 and 0 at r = 1. The corners lie
                // beyond 1 and need the test, because the formula rises again there.
                const double r = std::sqrt(u * u + v * v);
                alpha = r < 1.0 ? (1.0 - r) * (1.0 - r) * (1.0 + 2.0 * r) : 0.0; // smooth falloff to the rim
            }
            else if (kind == 1)
            {
                // A hexagonal chip with a lit and a shaded half: a facet of the low-poly world.
                const double a = std::atan2(v, u);
                // Folds the angle into one of six sectors, as -30 to 30 degrees from the middle of
                // a side. atan2 can return -pi, so pi is added first to keep the input of fmod,
                // and with it the result, from going negative.
                const double sector = std::fmod(a + std::numbers::pi + std::numbers::pi / 6.0, std::numbers::pi / 3.0) - std::numbers::pi / 6.0;
                // Distance from the centre to the straight side at this angle: about 0.736 in the
                // middle of a side and 0.85 at a corner.
                const double edge = 0.85 * std::cos(std::numbers::pi / 6.0) / std::cos(sector);
                alpha = std::sqrt(u * u + v * v) < edge ? 1.0 : 0.0;
                shade = u + v < 0.0 ? 1.0 : 0.72;
            }
            else
            {
                // A leaf: a pointed ellipse along the diagonal with a darker vein.
                const double p = (u + v) / std::sqrt(2.0);
                const double q = (u - v) / std::sqrt(2.0);
                // The half-width is 0.45 at the middle of the leaf and shrinks to about 0.044 at p
                // = 0.95, where the tip is cut off.
                const double width = 0.45 * (1.0 - p * p);
                alpha = std::fabs(p) < 0.95 && std::fabs(q) < width ? 1.0 : 0.0;
                shade = std::fabs(q) < 0.04 ? 0.75 : 1.0;
            }
            uint8_t* out = &image.rgba[static_cast<std::size_t>((y * size + x) * 4)];
            const auto level = static_cast<uint8_t>(std::lround(255.0 * shade));
            out[0] = out[1] = out[2] = level;
            out[3] = static_cast<uint8_t>(std::lround(255.0 * std::min(1.0, std::max(0.0, alpha))));
        }
    }
    return image;
}

// ---- reading ----------------------------------------------------------------------------------

struct Reader : SourceReader
{
    // A constant, or [[time, value], ...] with times rising from 0 to 1 (over a life) or to the
    // emitter's life (over it).
    bool Curve(const SourceNode& node, CurvePoints& points, double low, double high, double end, const std::string& what)
    {
        points.clear();
        double value = 0.0;
        if (node.IsNumber())
        {
            if (!Number(node, value, low, high, what))
                return false;
            points.push_back({0.0, value});
            return true;
        }
        if (node.kind != SourceNode::Kind::Array || node.elements.empty() || node.elements.size() > 32)
            return Fail(node.line, what + " is a number or a list of 1 to 32 [time, value] points");
        for (const SourceNode& point : node.elements)
        {
            // One call reads time and value together, so its range has to cover both: for a rate
            // it runs from 0 to 2000, though the time may only reach the emitter's life. The tests
            // below narrow each of the two.
            double pair[2] = {0.0, 0.0};
            if (!Numbers(point, pair, 2, low < 0.0 ? low : 0.0, std::max(high, end), what))
                return false;
            // Number is called again with the value's own limits, so that the failure is reported
            // against those and not against the wider shared range.
            if (pair[1] < low || pair[1] > high)
                return Number(point.elements[1], value, low, high, what);
            // Times rise strictly, so Writer::Bezier gets no segment of zero length. This also
            // refuses negative times, which the shared range lets through when low is below 0. The
            // last point may stop short of end: [[0, 1], [0.5, 0]] passes.
            if (pair[0] > end || (!points.empty() && pair[0] <= points.back().first) || (points.empty() && pair[0] != 0.0))
                return Fail(point.line, what + ": times start at 0 and rise, up to " + FormatNumber(end));
            points.push_back({pair[0], pair[1]});
        }
        return true;
    }
};

// Walks the members in file order and reads each key with its own limits. Many calls ignore the
// reader's result and rely on r.ok, which is tested at the top of the loop and in the final
// return. Keys left out keep their defaults; only the texture is required.
bool ReadDesign(Reader& r, const std::string& name, const SourceNode& node, EmitterDesign& d)
{
    d.line = node.line;
    if (node.kind != SourceNode::Kind::Object)
        return r.Fail(node.line, "design \"" + name + "\" is an object");
    // The emitter's life first: the rate curve runs over it.
    if (const SourceNode* life = node.Find("life"))
        r.Number(*life, d.life, 0.05, 60.0, "\"life\"");
    // Writer::Bezier reads the first point of a curve without asking whether there is one, so
    // every curve gets a constant before the keys are read: 10 for the rate and 1 for the others.
    d.rate = {{0.0, 10.0}};
    d.sizeOverLife = d.alphaOverLife = d.speedOverLife = d.spinOverLife = {{0.0, 1.0}};
    for (const SourceMember& member : node.members)
    {
        const std::string& key = member.first;
        const SourceNode& v = member.second;
        const std::string what = "\"" + key + "\"";
        double number = 0.0;
        if (!r.ok)
            return false;
        if (key == "life")
            continue;
        // For blend, render and priority the number is read inside the condition. If that fails,
        // the chain runs on to its last branch, which leaves these three keys out so that "unknown
        // key" does not replace the real message.
        if (key == "texture")
        {
            bool known = false;
            for (const Sprite& sprite : kSprites)
                known = known || v.text == sprite.name;
            if (v.kind != SourceNode::Kind::String || !known)
                return r.Fail(v.line, "\"texture\" is one of the generated sprites (particle_soft, particle_chip, particle_leaf)");
            d.texture = v.text;
        }
        else if (key == "blend" && r.Number(v, number, 0, 4, what))
            d.blend = static_cast<int>(number);
        else if (key == "render" && r.Number(v, number, 0, 1, what))
            d.render = static_cast<int>(number);
        else if (key == "priority" && r.Number(v, number, -10, 10, what))
            d.priority = static_cast<int>(number);
        else if (key == "loop" || key == "low_resolution")
        {
            if (v.kind != SourceNode::Kind::Bool)
                return r.Fail(v.line, what + " is true or false");
            (key == "loop" ? d.loop : d.lowResolution) = v.boolValue;
        }
        else if (key == "gravity")
            r.Numbers(v, d.gravity, 3, -100, 100, what);
        else if (key == "fall_off")
            r.Number(v, d.fallOff, 0, 1000, what);
        else if (key == "contrast")
            r.Number(v, d.contrast, 0.1, 10, what);
        else if (key == "rate")
            r.Curve(v, d.rate, 0, 2000, d.life, what);
        else if (key == "particle_life")
            r.Numbers(v, d.particleLife, 2, 0, 120, what);
        else if (key == "position" && v.kind == SourceNode::Kind::Array && v.elements.size() == 2)
        {
            r.Numbers(v.elements[0], d.position[0], 3, -500, 500, what);
            r.Numbers(v.elements[1], d.position[1], 3, 0, 500, what);
        }
        else if (key == "position")
            return r.Fail(v.line, "\"position\" is [[x, y, z], [x, y, z variation]]");
        else if (key == "direction")
            r.Numbers(v, d.direction, 4, -360, 360, what);
        else if (key == "spread")
            r.Number(v, d.spread, 0, 180, what);
        else if (key == "speed")
            r.Numbers(v, d.speed, 2, 0, 500, what);
        else if (key == "size")
            r.Numbers(v, d.size, 2, 0, 200, what);
        else if (key == "rotation")
            r.Numbers(v, d.rotation, 2, -360, 360, what);
        else if (key == "spin")
            r.Numbers(v, d.spin, 2, -1440, 1440, what);
        else if (key == "colour")
        {
            // A tinted design has no colour of its own: the writer gives it the one that comes
            // from the effect, the faction or the parent emitter.
            d.tinted = v.kind == SourceNode::Kind::String && v.text == "tint";
            if (!d.tinted)
                r.Colour(v, d.colour, what + " (or \"tint\")");
        }
        else if (key == "alpha")
            r.Number(v, d.alpha, 0, 1, what);
        else if (key == "colour_variation")
            r.Number(v, d.colourVariation, 0, 1, what);
        else if (key == "size_over_life")
            r.Curve(v, d.sizeOverLife, 0, 20, 1.0, what);
        else if (key == "alpha_over_life")
            r.Curve(v, d.alphaOverLife, 0, 1, 1.0, what);
        else if (key == "speed_over_life")
            r.Curve(v, d.speedOverLife, 0, 20, 1.0, what);
        else if (key == "spin_over_life")
            r.Curve(v, d.spinOverLife, -20, 20, 1.0, what);
        else if (key == "children")
        {
            if (v.kind != SourceNode::Kind::Array)
                return r.Fail(v.line, "\"children\" is a list of design names");
            for (const SourceNode& child : v.elements)
            {
                if (child.kind != SourceNode::Kind::String)
                    return r.Fail(child.line, "\"children\" is a list of design names");
                // Names are only stored here, since a child may be designed further down the file.
                // CheckChildren looks them up once all designs are read.
                d.children.push_back(child.text);
            }
        }
        else if (key != "blend" && key != "render" && key != "priority")
            return r.Fail(v.line, "unknown key " + what + " in design \"" + name + "\"");
    }
    // The tests on the whole design wait until the loop is done, because keys may come in any
    // order. r.ok is asked first so that an earlier failure keeps its own message.
    if (r.ok && d.texture.empty())
        return r.Fail(node.line, "design \"" + name + "\" needs a \"texture\"");
    // The low-resolution pass draws only alpha-blended (3) and additive (1) emitters.
    if (r.ok && d.lowResolution && d.blend != 1 && d.blend != 3)
        return r.Fail(node.line, "design \"" + name + "\" is drawn at low resolution, which takes blend 1 or 3 only");
    return r.ok;
}

// Child designs exist, never loop (a looping child would outlive its parent particle), nest no
// deeper than kMaxChildDepth and make no more than kMaxDesignEmitters emitters in all.
bool CheckChildren(Reader& r, const EffectDesigns& designs, const std::string& root, const std::string& name, int depth,
                   int& emitters)
{
    const EmitterDesign& d = designs.designs.at(name);
    for (const std::string& child : d.children)
    {
        // The count runs across the whole tree, starts at 1 for the root and goes up before the
        // descent. Four children each on three levels make 1 + 4 + 16 + 64 = 85 emitters and are
        // refused; exactly 64 pass.
        if (++emitters > kMaxDesignEmitters)
            return r.Fail(designs.designs.at(root).line, "design \"" + root + "\" makes more than " +
                                                             std::to_string(kMaxDesignEmitters) + " emitters with its children");
        auto found = designs.designs.find(child);
        if (found == designs.designs.end())
            return r.Fail(d.line, "design \"" + name + "\" names no design \"" + child + "\"");
        if (found->second.loop)
            return r.Fail(found->second.line, "design \"" + child + "\" is a child of \"" + name + "\" and may not loop");
        // The root is at depth 0, so four levels of children pass and a fifth fails. A design that
        // lists itself gets no further than this, so the recursion ends.
        if (depth >= kMaxChildDepth)
            return r.Fail(d.line, "design \"" + name + "\" nests its children too deep (a loop?)");
        if (!CheckChildren(r, designs, root, child, depth + 1, emitters))
            return false;
    }
    return true;
}

// Changes the first occurrence only. Text without the word comes back as it was, which lets
// callers pass in groups that are not made per faction.
std::string Replace(std::string text, const std::string& word, const std::string& value)
{
    const std::size_t at = text.find(word);
    if (at != std::string::npos)
        text.replace(at, word.size(), value);
    return text;
}

// ---- writing ----------------------------------------------------------------------------------

struct Writer
{
    double interval;
    std::string objects;

    // Appends one record with the comma in front, so objects is a complete list body after each
    // call. properties must be finished JSON and the names plain text, as nothing is escaped here.
    void Object(const std::string& kind, const std::string& name, const std::string& properties)
    {
        objects += (objects.empty() ? "    " : ",\n    ") + std::string("{\"class\": \"") + kind + "\", \"name\": \"" +
                   name + "\", \"properties\": {" + properties + "}}";
    }

    // Straight segments written as cubic ones: each point pair gets its two inner control points at
    // thirds, so every segment is valid and never turns back in time.
    std::string Bezier(const std::string& name, const CurvePoints& points, double scale)
    {
        // points must hold at least one entry. From two up, n points give 3(n - 1) + 1 control
        // points, as neighbouring segments share an end: (0, 0) and (1, 1) become 0, 1/3, 2/3 and
        // 1 on both axes. scale multiplies the values and not the times.
        std::string list;
        auto add = [&](double t, double v)
        { list += (list.empty() ? "[" : ", [") + FormatNumber(t) + ", " + FormatNumber(v * scale) + "]"; };
        // A constant is one flat segment: a lone point is no segment at all.
        const CurvePoints line = points.size() == 1 ? CurvePoints{points[0], {1.0, points[0].second}} : points;
        add(line[0].first, line[0].second);
        for (std::size_t i = 1; i < line.size(); ++i)
        {
            const auto& a = line[i - 1];
            const auto& b = line[i];
            add(a.first + (b.first - a.first) / 3.0, a.second + (b.second - a.second) / 3.0);
            add(a.first + (b.first - a.first) * 2.0 / 3.0, a.second + (b.second - a.second) * 2.0 / 3.0);
            add(b.first, b.second);
        }
        Object("BezierCurve", name, "\"SampleInterval\": " + FormatNumber(interval) + ", \"ControlPoints\": [" + list + "]");
        return name;
    }

    std::string Constant(const std::string& name, double value) { return Bezier(name, {{0.0, value}}, 1.0); }

    // Each curve call writes its record, and the operands of + have no set order: GCC and clang
    // wrote the records in different orders. Named first, the records keep one order.
    std::string Variation(const std::string& name, double value, double variation)
    {
        // Writes three records: for "x" these are "x.value", "x.variation" and then "x", which
        // names the other two.
        const std::string valueCurve = Constant(name + ".value", value);
        const std::string variationCurve = Constant(name + ".variation", variation);
        Object("VariationCurve", name, "\"Value\": \"" + valueCurve + "\", \"Variation\": \"" + variationCurve + "\"");
        return name;
    }
};

// shift is 16 for red, 8 for green and 0 for blue. Channel(0xFF8000, 8) takes 0x80, which is 128 /
// 255 or about 0.502.
double Channel(uint32_t rgb, int shift)
{
    return ((rgb >> shift) & 0xFF) / 255.0;
}

// One emitter and its children, every curve its own (named after the emitter), so no two emitters
// share a record.
std::string WriteEmitter(Writer& w, const EffectDesigns& designs, const std::string& name, const std::string& design,
                         double scale, uint32_t colour)
{
    // scale multiplies positions, sizes, speeds and gravity, but no angle, time or rate. At scale
    // 2 a distance of speed * t + gravity * t * t / 2 doubles at every t, so the motion grows and
    // keeps its timing.
    const EmitterDesign& d = designs.designs.at(design);
    std::vector<std::string> children;
    // Children go first, so that their records stand before the one that lists them. This
    // recursion has no limit of its own: it relies on CheckChildren having refused unknown names
    // and endless nesting.
    for (std::size_t i = 0; i < d.children.size(); ++i)
    {
        // A tinted child takes the colour its parent was given, which may itself come from further
        // up; any other child uses its own. The number in the name keeps a design listed twice
        // apart: boom.1.spark.child1 and boom.1.spark.child2.
        const EmitterDesign& child = designs.designs.at(d.children[i]);
        children.push_back(WriteEmitter(w, designs, name + ".child" + std::to_string(i + 1), d.children[i], scale,
                                        child.tinted ? colour : child.colour));
    }
    const std::string c = name + ".";
    // The curves are written one statement each, so their records keep this order (see Variation).
    const std::string colourOverLife = c + "colour_over_life";
    // Red, green and blue stay at 1 for the whole life, so alpha is the only channel here that a
    // design can change with age.
    const std::string lifeRed = w.Constant(colourOverLife + ".red", 1.0);
    const std::string lifeGreen = w.Constant(colourOverLife + ".green", 1.0);
    const std::string lifeBlue = w.Constant(colourOverLife + ".blue", 1.0);
    const std::string lifeAlpha = w.Bezier(colourOverLife + ".alpha", d.alphaOverLife, 1.0);
    w.Object("ColourCurve", colourOverLife,
             "\"Red\": \"" + lifeRed + "\", \"Green\": \"" + lifeGreen + "\", \"Blue\": \"" + lifeBlue +
                 "\", \"Alpha\": \"" + lifeAlpha + "\"");
    const std::string position = c + "position";
    const std::string x = w.Variation(position + ".x", d.position[0][0] * scale, d.position[1][0] * scale);
    const std::string y = w.Variation(position + ".y", d.position[0][1] * scale, d.position[1][1] * scale);
    const std::string z = w.Variation(position + ".z", d.position[0][2] * scale, d.position[1][2] * scale);
    w.Object("Vector3VariationCurve", position, "\"X\": \"" + x + "\", \"Y\": \"" + y + "\", \"Z\": \"" + z + "\"");
    const std::string direction = c + "direction";
    // direction holds yaw, pitch, yaw variation and pitch variation, so a base and its variation
    // sit two places apart. [90, 0, 10, 5] gives a yaw of about 1.571 with a variation of about
    // 0.175.
    const std::string yaw = w.Variation(direction + ".yaw", d.direction[0] * kRadians, d.direction[2] * kRadians);
    const std::string pitch = w.Variation(direction + ".pitch", d.direction[1] * kRadians, d.direction[3] * kRadians);
    w.Object("DirectionVariationCurve", direction, "\"Yaw\": \"" + yaw + "\", \"Pitch\": \"" + pitch + "\"");
    const std::string initialColour = c + "colour";
    const std::string red = w.Variation(initialColour + ".red", Channel(colour, 16), d.colourVariation);
    const std::string green = w.Variation(initialColour + ".green", Channel(colour, 8), d.colourVariation);
    const std::string blue = w.Variation(initialColour + ".blue", Channel(colour, 0), d.colourVariation);
    const std::string alpha = w.Variation(initialColour + ".alpha", d.alpha, 0.0);
    w.Object("Colour4VariationCurve", initialColour,
             "\"Red\": \"" + red + "\", \"Green\": \"" + green + "\", \"Blue\": \"" + blue + "\", \"Alpha\": \"" +
                 alpha + "\"");
    const std::string rate = c + "rate";
    // The rate may be a curve, and Variation takes only single numbers, so the same three records
    // are put together here by hand.
    const std::string rateValue = w.Bezier(rate + ".value", d.rate, 1.0);
    const std::string rateVariation = w.Constant(rate + ".variation", 0.0);
    w.Object("VariationCurve", rate, "\"Value\": \"" + rateValue + "\", \"Variation\": \"" + rateVariation + "\"");
    std::string childList;
    for (const std::string& child : children)
        childList += (childList.empty() ? "\"" : ", \"") + child + "\"";
    const std::string spread = w.Constant(c + "spread", d.spread * kRadians);
    const std::string size = w.Variation(c + "size", d.size[0] * scale, d.size[1] * scale);
    const std::string rotation = w.Variation(c + "rotation", d.rotation[0] * kRadians, d.rotation[1] * kRadians);
    const std::string spin = w.Variation(c + "spin", d.spin[0] * kRadians, d.spin[1] * kRadians);
    const std::string speed = w.Variation(c + "speed", d.speed[0] * scale, d.speed[1] * scale);
    const std::string life = w.Variation(c + "life", d.particleLife[0], d.particleLife[1]);
    const std::string spinOverLife = w.Bezier(c + "spin_over_life", d.spinOverLife, 1.0);
    const std::string sizeOverLife = w.Bezier(c + "size_over_life", d.sizeOverLife, 1.0);
    const std::string speedOverLife = w.Bezier(c + "speed_over_life", d.speedOverLife, 1.0);
    // Some property names differ from the design's: spin goes out as InitialRotationRate and
    // spinOverLife as RotationOverLife.
    const std::string properties =
        "\"BlendMode\": " + std::to_string(d.blend) + ", \"RenderMode\": " + std::to_string(d.render) +
        ", \"ShouldLoop\": " + (d.loop ? "true" : "false") + ", \"EmitterLifeTime\": " + FormatNumber(d.life) +
        ", \"FallOffDistance\": " + FormatNumber(d.fallOff) + ", \"ContrastPower\": " + FormatNumber(d.contrast) +
        ", \"Gravity\": [" + FormatNumber(d.gravity[0] * scale) + ", " + FormatNumber(d.gravity[1] * scale) + ", " +
        FormatNumber(d.gravity[2] * scale) + "], \"ParticleTexture\": \"" + d.texture +
        "\", \"SortingPriority\": " + std::to_string(d.priority) +
        ", \"UseLowResolutionRenderer\": " + (d.lowResolution ? "true" : "false") + ", \"ColourOverLife\": \"" +
        colourOverLife + "\", \"InitialPosition\": \"" + position + "\", \"InitialDirection\": \"" + direction +
        "\", \"InitialDirectionSpreadAngle\": \"" + spread + "\", \"InitialColour\": \"" + initialColour +
        "\", \"InitialSize\": \"" + size + "\", \"InitialRotation\": \"" + rotation + "\", \"InitialRotationRate\": \"" +
        spin + "\", \"InitialSpeed\": \"" + speed + "\", \"ParticleLifeTime\": \"" + life + "\", \"SpawnRate\": \"" +
        rate + "\", \"RotationOverLife\": \"" + spinOverLife + "\", \"SizeOverLife\": \"" + sizeOverLife +
        "\", \"SpeedOverLife\": \"" + speedOverLife + "\", \"Children\": [" + childList + "]";
    w.Object("ParticleEmitterConfiguration", name, properties);
    return name;
}
} // namespace

// Reads in order of dependence: factions, designs, the children between them, then the effects,
// whose emitters must name known designs. It stops at the first failure and may leave designs
// partly filled, so the result is fit for use only when this returns true.
bool ReadEffectDesigns(const std::string& file, const SourceNode& root, EffectDesigns& designs, SourceError& error)
{
    Reader r{{file, error}};
    designs = EffectDesigns();
    const SourceNode* factions = root.Find("factions");
    const SourceNode* neutral = root.Find("tint");
    const SourceNode* interval = root.Find("sample_interval");
    const SourceNode* list = root.Find("designs");
    const SourceNode* effects = root.Find("effects");
    if (root.kind != SourceNode::Kind::Object || factions == nullptr || factions->kind != SourceNode::Kind::Object ||
        neutral == nullptr || interval == nullptr || list == nullptr || list->kind != SourceNode::Kind::Object ||
        effects == nullptr || effects->kind != SourceNode::Kind::Array)
        return r.Fail(root.line, "effect designs are {\"factions\": {...}, \"tint\", \"sample_interval\", "
                                 "\"designs\": {...}, \"effects\": [...]}");
    for (const SourceMember& member : factions->members)
    {
        uint32_t tint = 0;
        if (member.first.empty() || !IsPlainRecordText(member.first))
            return r.Fail(member.second.line, kPlainName);
        if (!r.Colour(member.second, tint, "\"" + member.first + "\""))
            return false;
        // File order is kept and becomes the order of the per-faction effects. A faction name
        // given twice is caught by the ListEffects check at the end, provided some effect is made
        // per faction.
        designs.factions.push_back({member.first, tint});
    }
    // ListEffects and GenerateEffects read factions[0] even for a shared effect if it has a group,
    // so an empty list has to be refused here.
    if (designs.factions.empty())
        return r.Fail(factions->line, "\"factions\" names at least one faction");
    if (!r.Colour(*neutral, designs.neutralTint, "\"tint\"") ||
        !r.Number(*interval, designs.sampleInterval, 0.001, 1.0, "\"sample_interval\""))
        return false;
    for (const SourceMember& member : list->members)
    {
        if (member.first.empty() || !IsPlainRecordText(member.first))
            return r.Fail(member.second.line, kPlainName);
        // This has to come before the operator[] below, which creates the entry and would make
        // each name look taken.
        if (designs.designs.count(member.first) != 0)
            return r.Fail(member.second.line, "design \"" + member.first + "\" is given twice");
        if (!ReadDesign(r, member.first, member.second, designs.designs[member.first]))
            return false;
    }
    // Waits until all designs are read, since a child may stand later in the file. Each design is
    // tested as a root, whether or not an effect uses it.
    for (const auto& [name, design] : designs.designs)
    {
        int emitters = 1;
        if (!CheckChildren(r, designs, name, name, 0, emitters))
            return false;
    }
    std::set<std::pair<std::string, std::string>> seen;
    for (const SourceNode& item : effects->elements)
    {
        EffectEntry entry;
        entry.line = item.line;
        const SourceNode* name = item.Find("name");
        const SourceNode* group = item.Find("group");
        const SourceNode* emitters = item.Find("emitters");
        // The size test refuses unknown and repeated keys: name and emitters make two members, and
        // a group makes three.
        if (item.kind != SourceNode::Kind::Object || name == nullptr || name->kind != SourceNode::Kind::String ||
            name->text.empty() || (group != nullptr && group->kind != SourceNode::Kind::String) || emitters == nullptr ||
            emitters->kind != SourceNode::Kind::Array || emitters->elements.empty() || item.members.size() != 2u + (group != nullptr))
            return r.Fail(item.line, "an effect is {\"name\", \"group\"?, \"emitters\": [design or {\"design\", "
                                     "\"scale\"?, \"colour\"?}, ...]}");
        if (!IsPlainRecordText(name->text) ||
            (group != nullptr && (group->text.empty() || !IsPlainRecordText(group->text))))
            return r.Fail(item.line, kPlainName);
        // A group made per faction needs an effect made per faction, else it silently takes the first.
        if (group != nullptr && group->text.find(kFactionWord) != std::string::npos &&
            name->text.find(kFactionWord) == std::string::npos)
            return r.Fail(group->line, "\"group\" holds {faction} only where the effect's name does");
        entry.name = name->text;
        // An empty group means that none was given, and the effect's own name then serves as its
        // group. An empty string in the file was refused above, so the two cases cannot be
        // confused.
        entry.group = group != nullptr ? group->text : std::string();
        for (const SourceNode& e : emitters->elements)
        {
            EffectEmitter emitter;
            // A bare string is the short form: the node itself holds the design's name, and scale
            // and colour keep the defaults of EffectEmitter.
            const SourceNode* design = e.kind == SourceNode::Kind::String ? &e : e.Find("design");
            if (design == nullptr || design->kind != SourceNode::Kind::String)
                return r.Fail(e.line, "an emitter is a design name or {\"design\", \"scale\"?, \"colour\"?}");
            emitter.design = design->text;
            if (designs.designs.count(emitter.design) == 0)
                return r.Fail(e.line, "no design \"" + emitter.design + "\"");
            for (const SourceMember& member : e.members)
            {
                if (member.first == "scale")
                    r.Number(member.second, emitter.scale, 0.05, 20.0, "\"scale\"");
                else if (member.first == "colour")
                    emitter.coloured = r.Colour(member.second, emitter.colour, "\"colour\"");
                else if (member.first != "design")
                    return r.Fail(member.second.line, "unknown key \"" + member.first + "\" in an emitter");
                if (!r.ok)
                    return false;
            }
            entry.emitters.push_back(emitter);
        }
        designs.effects.push_back(entry);
    }
    // Names are compared after expansion, so with a faction "red" the effects "{faction} fire" and
    // "red fire" clash when neither has a group. One effect name may appear in two groups, as only
    // the pair must be unique.
    for (const auto& [effect, group] : ListEffects(designs))
        if (!seen.insert({effect, group}).second)
            return r.Fail(effects->line, "effect \"" + effect + "\" of group \"" + group + "\" is made twice");
    return r.ok;
}

// Gives the pairs of effect and group in the order in which GenerateEffects writes them. Both
// functions work out the names by the same rules, so a change to one has to be made in the other,
// or the duplicate test would check names that are not written.
std::vector<std::pair<std::string, std::string>> ListEffects(const EffectDesigns& designs)
{
    std::vector<std::pair<std::string, std::string>> list;
    for (const EffectEntry& entry : designs.effects)
    {
        const bool perFaction = entry.name.find(kFactionWord) != std::string::npos;
        for (std::size_t f = 0; f < (perFaction ? designs.factions.size() : 1u); ++f)
        {
            const std::string name = perFaction ? Replace(entry.name, kFactionWord, designs.factions[f].first) : entry.name;
            // A shared effect passes factions[0] too, but that name does not get in: the reader
            // allows {faction} in a group only where the effect's name has it.
            list.push_back({name, entry.group.empty() ? name : Replace(entry.group, kFactionWord, designs.factions[f].first)});
        }
    }
    return list;
}

void GenerateEffects(const EffectDesigns& designs, GeneratedContent& content)
{
    for (const Sprite& sprite : kSprites)
    {
        // Records go on using the .tga name, while the stored file is a PNG:
        // Graphics/Textures/Effects/particle_soft.tga becomes
        // textures/Graphics/Textures/Effects/particle_soft.png.
        std::string file = std::string("textures/") + sprite.name;
        file = file.substr(0, file.find_last_of('.')) + ".png";
        content.files[file] = EncodePng(SpriteImage(sprite.kind));
        content.textures.push_back(GeneratedTexture{sprite.name, file});
    }
    std::string out = "{\"records\": [\n";
    bool first = true;
    for (const EffectEntry& entry : designs.effects)
    {
        const bool perFaction = entry.name.find(kFactionWord) != std::string::npos;
        for (std::size_t f = 0; f < (perFaction ? designs.factions.size() : 1u); ++f)
        {
            const std::string frame = perFaction ? designs.factions[f].first : std::string();
            const uint32_t tint = perFaction ? designs.factions[f].second : designs.neutralTint;
            const std::string name = perFaction ? Replace(entry.name, kFactionWord, frame) : entry.name;
            const std::string group = entry.group.empty() ? name : Replace(entry.group, kFactionWord, frame);
            Writer w{designs.sampleInterval, std::string()};
            std::string emitters;
            for (std::size_t i = 0; i < entry.emitters.size(); ++i)
            {
                const EffectEmitter& e = entry.emitters[i];
                const EmitterDesign& d = designs.designs.at(e.design);
                // The effect's colour for this emitter wins, then the tint if the design asks for
                // it, then the design's own colour. Tinted children inherit whichever was chosen.
                const uint32_t colour = e.coloured ? e.colour : d.tinted ? tint : d.colour;
                // The index keeps two emitters of one design apart within an effect, as in
                // boom.1.spark and boom.2.spark.
                const std::string emitter =
                    WriteEmitter(w, designs, name + "." + std::to_string(i + 1) + "." + e.design, e.design, e.scale, colour);
                emitters += (emitters.empty() ? "\"" : ", \"") + emitter + "\"";
            }
            w.Object("ParticleSystemConfiguration", name,
                     "\"ParticleEmitterConfigurations\": [" + emitters + "], \"Hidden\": false");
            out += std::string(first ? "" : ",\n") + "  {\"group\": \"" + group + "\", \"objects\": [\n" + w.objects + "\n  ]}";
            // The flag spans both loops, because the comma depends on whether any effect was
            // written before and not on where an entry starts.
            first = false;
        }
    }
    out += "\n]}\n";
    content.files["records/effects.json"] = out;
    content.records.push_back("records/effects.json");
}
