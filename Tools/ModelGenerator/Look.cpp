/*
 * Checks a parsed look source, field by field, into a WorldLook and turns that into one JSON file
 * of packer records held in memory. ReadWorldLook stops at the first mistake, so GenerateWorldLook
 * may only be given a look that was read successfully: it fetches curves and plants by key and
 * puts names into the JSON unescaped. Within the reader, themes and configurations come before the
 * plants, which refer to both. Within the writer, LookWriter collects records as text, and each
 * curve helper hands back the name of its record so that the next record can refer to it.
 */
#include "ModelGenerator/Look.h"

#include "ModelGenerator/Mesh.h"
#include "ModelGenerator/SourceReader.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace
{
// Shared by the checks on theme, configuration, model and locator names, all of which end up
// between quotes in the generated JSON without escaping.
const char* const kPlainLookName = "a name holds no quote, backslash or control character";

// The width decides both how many elements a key has and how they are read, so it must agree with
// the way GenerateWorldLook writes the same curve.
struct CurveKind
{
    const char* key;
    int width; // 1 a number, 3 a colour, 4 a colour with an intensity or an alpha
};
// ReadWorldLook demands exactly these keys in each theme, and GenerateWorldLook fetches each by
// name with at(), which throws for a missing one. A curve added or renamed here therefore needs
// the same change there.
const CurveKind kCurves[] = {{"bloom", 1},   {"bright_pass", 1}, {"noise", 1},  {"soft_light_1", 3},
                             {"soft_light_2", 3}, {"sun", 4},   {"fill", 4},   {"ambient", 4},
                             {"fog", 3},     {"cloud", 4},      {"glow", 1}};

// Adds colours as fractions and whole curves to the base reader. Each method returns false once
// something has failed, and the callers pass that straight up.
struct LookReader : SourceReader
{
    // Hides the base class's method of the same name, which is why the call below is qualified.
    // Only the first three doubles behind rgb are written, so a fourth channel is left to the
    // caller.
    bool Colour(const SourceNode& node, double* rgb, const std::string& what)
    {
        uint32_t value = 0;
        if (!SourceReader::Colour(node, value, what))
            return false;
        // The shifts are 16, 8 and 0, so red comes first: 0xFF8000 gives 1.0, about 0.502 and 0.0.
        // Bits above the low 24 are ignored.
        for (int c = 0; c < 3; ++c)
            rgb[c] = ((value >> (16 - 8 * c)) & 0xFF) / 255.0;
        return true;
    }

    // [[time, number], ...] or [[time, "#RRGGBB"(, number)], ...]: times from 0 rising to 1.
    bool Curve(const SourceNode& node, int width, LookCurve& curve, const std::string& what)
    {
        const std::string form = width == 1 ? "[time, number]" : width == 3 ? "[time, \"#RRGGBB\"]" : "[time, \"#RRGGBB\", number]";
        // Refusing an empty list matters later: LookWriter::Bezier takes the first and last key
        // without checking that there are any.
        if (node.kind != SourceNode::Kind::Array || node.elements.empty() || node.elements.size() > 64)
            return Fail(node.line, what + " is a list of 1 to 64 " + form + " keys");
        for (const SourceNode& item : node.elements)
        {
            LookKey key;
            // A colour counts as one element although it fills three channels, so widths 1 and 3
            // both have pairs and only width 4 has a third element.
            const std::size_t size = width == 1 ? 2u : width == 3 ? 2u : 3u;
            if (item.kind != SourceNode::Kind::Array || item.elements.size() != size)
                return Fail(item.line, what + " keys are " + form);
            if (!Number(item.elements[0], key.time, 0.0, 1.0, what + " time"))
                return false;
            // The first key must sit at exactly 0 and each later one strictly after its
            // predecessor: 0, 0.5, 0.5 fails at the third key. No segment can then have zero
            // length. The curve is appended to, so it has to arrive empty for the first test to
            // apply.
            if (!curve.empty() ? key.time <= curve.back().time : key.time != 0.0)
                return Fail(item.line, what + ": times start at 0 and rise");
            if (width == 1 && !Number(item.elements[1], key.value[0], 0.0, 10.0, what))
                return false;
            if (width > 1 && !Colour(item.elements[1], key.value.data(), what))
                return false;
            // Set before the optional read, so a width of 3 keeps an alpha of 1 while a width of 4
            // replaces it with the key's own number.
            key.value[3] = 1.0;
            if (width == 4 && !Number(item.elements[2], key.value[3], 0.0, 10.0, what))
                return false;
            curve.push_back(key);
        }
        return true;
    }
};

// Collects the records of one group as JSON text. Bezier, Colour and Light write the records they
// depend on before their own and return their own name for use as a reference.
struct LookWriter
{
    double interval;
    // Records joined by commas, without the enclosing brackets; the caller adds those together
    // with the group.
    std::string objects;

    // The name and the properties go in as they are, so names must already have passed the plain
    // text check and properties must be valid JSON members.
    void Object(const std::string& kind, const std::string& name, const std::string& properties)
    {
        objects += (objects.empty() ? "    " : ",\n    ") + std::string("{\"class\": \"") + kind + "\", \"name\": \"" +
                   name + "\", \"properties\": {" + properties + "}}";
    }

    // One channel as straight cubic segments over the whole day; a single key is held all day.
    std::string Bezier(const std::string& name, const LookCurve& curve, int channel)
    {
        // Time and value pairs of the one channel: 0 for a plain number or red, 1 and 2 for green
        // and blue, 3 for alpha or intensity.
        std::vector<std::pair<double, double>> line;
        for (const LookKey& key : curve)
            line.push_back({key.time, key.value[static_cast<std::size_t>(channel)]});
        // Extends the last value to the end of the day. A single key at 0 becomes two points with
        // the same value, so there is at least one segment to write.
        if (line.back().first < 1.0)
            line.push_back({1.0, line.back().second});
        std::string list;
        auto add = [&](double t, double v)
        { list += (list.empty() ? "[" : ", [") + FormatNumber(t) + ", " + FormatNumber(v) + "]"; };
        // The start point is written once; each segment then adds two inner points and its end,
        // which doubles as the start of the next. Two pairs give 4 control points, three give 7.
        add(line[0].first, line[0].second);
        for (std::size_t i = 1; i < line.size(); ++i)
        {
            const auto& a = line[i - 1];
            const auto& b = line[i];
            // Inner points at one and two thirds of the way, in both time and value, make the
            // cubic a straight line with even speed. From (0, 1) to (0.3, 4) they are (0.1, 2) and
            // (0.2, 3).
            add(a.first + (b.first - a.first) / 3.0, a.second + (b.second - a.second) / 3.0);
            add(a.first + (b.first - a.first) * 2.0 / 3.0, a.second + (b.second - a.second) * 2.0 / 3.0);
            add(b.first, b.second);
        }
        Object("BezierCurve", name, "\"SampleInterval\": " + FormatNumber(interval) + ", \"ControlPoints\": [" + list + "]");
        return name;
    }

    // Each curve call writes its record, and the operands of + have no set order: GCC and clang
    // wrote the records in different orders. Named first, the records keep one order.
    std::string Colour(const std::string& name, const LookCurve& curve)
    {
        const std::string red = Bezier(name + ".red", curve, 0);
        const std::string green = Bezier(name + ".green", curve, 1);
        const std::string blue = Bezier(name + ".blue", curve, 2);
        const std::string alpha = Bezier(name + ".alpha", curve, 3);
        // Written after its four channels, which it refers to by name.
        Object("ColourCurve", name,
               "\"Red\": \"" + red + "\", \"Green\": \"" + green + "\", \"Blue\": \"" + blue + "\", \"Alpha\": \"" +
                   alpha + "\"");
        return name;
    }

    std::string Light(const std::string& name, const LookCurve& curve)
    {
        // The colour curve's alpha is not read for a light; the intensity rides in the same keys.
        const std::string intensity = Bezier(name + ".intensity", curve, 3);
        // Gets the same keys, so its alpha channel repeats the intensity values. One light comes
        // to seven records: the intensity, the four channels, the colour and the light itself.
        const std::string colour = Colour(name + ".colour", curve);
        Object("LightCurve", name, "\"LightIntensity\": \"" + intensity + "\", \"LightColour\": \"" + colour + "\"");
        return name;
    }
};
} // namespace

// Fills look and returns true, or reports the first mistake through error and returns false, in
// which case look may be partly filled and should not be used.
bool ReadWorldLook(const std::string& file, const SourceNode& root, WorldLook& look, SourceError& error)
{
    LookReader r{{file, error}};
    // Starts from the defaults, so nothing from an earlier read survives; Curve and the choice
    // lists below append to what they find.
    look = WorldLook();
    const SourceNode* interval = root.Find("sample_interval");
    const SourceNode* camera = root.Find("camera");
    const SourceNode* themes = root.Find("themes");
    const SourceNode* configurations = root.Find("vegetation");
    const SourceNode* plants = root.Find("plants");
    // The kinds of the four objects are checked here because their members are walked directly
    // below. The interval needs only to be present, as Number checks the rest.
    if (root.kind != SourceNode::Kind::Object || interval == nullptr || camera == nullptr ||
        camera->kind != SourceNode::Kind::Object || themes == nullptr || themes->kind != SourceNode::Kind::Object ||
        configurations == nullptr || configurations->kind != SourceNode::Kind::Object || plants == nullptr ||
        plants->kind != SourceNode::Kind::Object)
        return r.Fail(root.line, "the look is {\"sample_interval\", \"camera\": {...}, \"themes\": {...}, "
                                 "\"vegetation\": {...}, \"plants\": {...}}");
    // The lower bound of 0.001 still shows in the four decimals that FormatNumber writes.
    if (!r.Number(*interval, look.sampleInterval, 0.001, 0.1, "\"sample_interval\""))
        return false;
    const SourceNode* width = camera->Find("curve_width");
    const SourceNode* depth = camera->Find("curve_depth");
    // With both keys found, a count of two means that there is no other key.
    if (width == nullptr || depth == nullptr || camera->members.size() != 2)
        return r.Fail(camera->line, "\"camera\" is {\"curve_width\", \"curve_depth\"}");
    // A width of 0 would divide the scroll demand by nothing.
    if (!r.Number(*width, look.curveWidth, 0.01, 100.0, "\"curve_width\"") ||
        !r.Number(*depth, look.curveDepth, 0.1, 10.0, "\"curve_depth\""))
        return false;
    for (const SourceMember& theme : themes->members)
    {
        if (!IsPlainRecordText(theme.first))
            return r.Fail(theme.second.line, kPlainLookName);
        if (theme.second.kind != SourceNode::Kind::Object)
            return r.Fail(theme.second.line, "a theme is an object of curves");
        // Creates the theme's entry, which the plants section later looks for by name.
        ThemeLook& t = look.themes[theme.first];
        for (const CurveKind& kind : kCurves)
        {
            const SourceNode* curve = theme.second.Find(kind.key);
            if (curve == nullptr)
                return r.Fail(theme.second.line, "theme \"" + theme.first + "\" has no \"" + kind.key + "\"");
            if (!r.Curve(*curve, kind.width, t.curves[kind.key], "\"" + std::string(kind.key) + "\""))
                return false;
        }
        // Every known curve was found above, so a different count can only come from additional
        // members. Checking after the loop lets a missing curve be reported by its name first.
        if (theme.second.members.size() != std::size(kCurves))
            return r.Fail(theme.second.line, "theme \"" + theme.first + "\" has a key that is no curve of the look");
    }
    for (const SourceMember& configuration : configurations->members)
    {
        if (configuration.first.empty() || !IsPlainRecordText(configuration.first))
            return r.Fail(configuration.second.line, kPlainLookName);
        // The entry is made before its items are read, so a configuration with an empty list still
        // exists, can be named by plants and is written with no models.
        std::vector<VegetationChoice>& choices = look.configurations[configuration.first];
        if (configuration.second.kind != SourceNode::Kind::Array)
            return r.Fail(configuration.second.line, "a configuration is a list of [model, chance, smallest, largest scale]");
        for (const SourceNode& item : configuration.second.elements)
        {
            VegetationChoice choice;
            if (item.kind != SourceNode::Kind::Array || item.elements.size() != 4 ||
                item.elements[0].kind != SourceNode::Kind::String || item.elements[0].text.empty())
                return r.Fail(item.line, "a configuration is a list of [model, chance, smallest, largest scale]");
            if (!IsPlainRecordText(item.elements[0].text))
                return r.Fail(item.line, kPlainLookName);
            choice.model = item.elements[0].text;
            // The order matters: the smallest scale is read first and then serves as the lower
            // bound of the largest, so a pair such as 0.8 and 0.6 is refused.
            if (!r.Number(item.elements[1], choice.chance, 0.0, 1.0, "a chance") ||
                !r.Number(item.elements[2], choice.scaleMin, 0.1, 5.0, "a scale") ||
                !r.Number(item.elements[3], choice.scaleMax, choice.scaleMin, 5.0, "the largest scale"))
                return false;
            choices.push_back(choice);
        }
    }
    for (const SourceMember& theme : plants->members)
    {
        // Relies on the themes having been read already. The loop at the end checks the other
        // direction, that each theme has plants.
        if (look.themes.count(theme.first) == 0)
            return r.Fail(theme.second.line, "plants for a theme \"" + theme.first + "\" without a look");
        if (theme.second.kind != SourceNode::Kind::Object)
            return r.Fail(theme.second.line, "plants map locators to configurations");
        for (const SourceMember& spot : theme.second.members)
        {
            // Configurations must be complete by now, since the locator's text is looked up among
            // them.
            if (spot.second.kind != SourceNode::Kind::String || look.configurations.count(spot.second.text) == 0)
                return r.Fail(spot.second.line, "\"" + spot.first + "\" names no configuration");
            if (spot.first.empty() || !IsPlainRecordText(spot.first))
                return r.Fail(spot.second.line, kPlainLookName);
            // GenerateWorldLook joins locator and configuration with a semicolon, so one inside
            // the locator's name would make the split ambiguous.
            if (spot.first.find(';') != std::string::npos)
                return r.Fail(spot.second.line, "a locator name holds no \";\"");
            // The theme's entry appears with its first locator. A theme given an empty object
            // therefore has none and is reported below as having no plants.
            look.plants[theme.first][spot.first] = spot.second.text;
        }
    }
    for (const auto& [theme, _] : look.themes)
        if (look.plants.count(theme) == 0)
            return r.Fail(plants->line, "no plants for theme \"" + theme + "\"");
    return r.ok;
}

// Adds one file to content: the camera's record, then three groups for each theme, namely
// post-process settings with their curves, plant models with their configurations, and the
// vegetation record. The maps are sorted, so the same look gives the same order of records.
void GenerateWorldLook(const WorldLook& look, GeneratedContent& content)
{
    std::string out = "{\"records\": [\n";
    // Group 0, where every look-up ends whatever group it asks for and where references between
    // records of different groups resolve.
    out += "  {\"group\": \"\", \"objects\": [\n    {\"class\": \"CameraSettings\", \"name\": \"CameraSettings\", "
           "\"properties\": {\"CurveWidth\": " +
           FormatNumber(look.curveWidth) + ", \"CurveDepth\": " + FormatNumber(look.curveDepth) + "}}\n  ]}";
    for (const auto& [theme, t] : look.themes)
    {
        // A fresh writer for each theme, as its objects become one group. The theme's suffix in
        // every name keeps the records of different themes apart.
        LookWriter w{look.sampleInterval, std::string()};
        const std::string n = "PostProcessSettings" + theme;
        // One statement a curve, so the records keep this order (see LookWriter::Colour).
        const std::string bloom = w.Bezier(n + ".bloom", t.curves.at("bloom"), 0);
        const std::string brightPass = w.Bezier(n + ".bright_pass", t.curves.at("bright_pass"), 0);
        const std::string noise = w.Bezier(n + ".noise", t.curves.at("noise"), 0);
        const std::string softLight1 = w.Colour(n + ".soft_light_1", t.curves.at("soft_light_1"));
        const std::string softLight2 = w.Colour(n + ".soft_light_2", t.curves.at("soft_light_2"));
        const std::string sun = w.Light(n + ".sun", t.curves.at("sun"));
        const std::string fill = w.Light(n + ".fill", t.curves.at("fill"));
        const std::string ambient = w.Light(n + ".ambient", t.curves.at("ambient"));
        const std::string fog = w.Colour(n + ".fog", t.curves.at("fog"));
        const std::string cloud = w.Colour(n + ".cloud", t.curves.at("cloud"));
        const std::string glow = w.Bezier(n + ".glow", t.curves.at("glow"), 0);
        const std::string properties =
            "\"PostEffectsEnabled\": true, \"TimeLocked\": false, \"LockedTime\": 0, \"BloomIntensity\": \"" + bloom +
            "\", \"BrightPassTreshold\": \"" + brightPass + "\", \"NoiseIntensity\": \"" + noise +
            "\", \"SoftLightBlendColour1\": \"" + softLight1 + "\", \"SoftLightBlendColour2\": \"" + softLight2 +
            "\", \"SunLight\": \"" + sun + "\", \"FillLight\": \"" + fill + "\", \"AmbientLight\": \"" + ambient +
            "\", \"FogColour\": \"" + fog + "\", \"CloudColour\": \"" + cloud + "\", \"TileGlow\": \"" + glow + "\"";
        // Comes after all the curves, whose returned names its properties hold.
        w.Object("PostProcessSettings", n, properties);

        // The leading comma is right even for the first theme, because the camera's group always
        // stands before it.
        out += ",\n  {\"group\": \"\", \"objects\": [\n" + w.objects + "\n  ]}";

        // The theme's plants: its configurations (each model a record of its own) and the mapping of
        // the tile's vegetation locators to them.
        LookWriter plants{look.sampleInterval, std::string()};
        const std::string v = "vegetation" + theme;
        std::string configurations;
        std::string mappings;
        // Every configuration is written for each theme, including those the theme's locators do
        // not use, under names that carry the theme.
        for (const auto& [configuration, choices] : look.configurations)
        {
            std::string models;
            for (std::size_t i = 0; i < choices.size(); ++i)
            {
                const VegetationChoice& c = choices[i];
                // Numbered from 1 in list order: for a theme "Day" and a configuration "grove" the
                // first model is "vegetationDay.grove.1". The number keeps records apart when a
                // list names the same model twice.
                const std::string model = v + "." + configuration + "." + std::to_string(i + 1);
                plants.Object("VegetationModel", model,
                         "\"SpawnChance\": " + FormatNumber(c.chance) + ", \"Model\": \"" + c.model +
                             "\", \"ScaleMin\": " + FormatNumber(c.scaleMin) + ", \"ScaleMax\": " + FormatNumber(c.scaleMax));
                models += (models.empty() ? "\"" : ", \"") + model + "\"";
            }
            const std::string name = v + "." + configuration;
            plants.Object("VegetationConfiguration", name, "\"VegetationModels\": [" + models + "]");
            configurations += (configurations.empty() ? "\"" : ", \"") + name + "\"";
        }
        // A locator "spot" using "grove" in theme "Day" becomes "spot;vegetationDay.grove". The
        // at() depends on ReadWorldLook having refused themes without plants.
        for (const auto& [spot, configuration] : look.plants.at(theme))
            mappings += (mappings.empty() ? "\"" : ", \"") + spot + ";" + v + "." + configuration + "\"";
        out += ",\n  {\"group\": \"\", \"objects\": [\n" + plants.objects + "\n  ]}";
        // The record that ties configurations and mappings together gets a writer, and so a group,
        // of its own.
        LookWriter record{look.sampleInterval, std::string()};
        record.Object("Vegetation", v, "\"VegetationConfigurations\": [" + configurations + "], \"VegetationMappings\": [" +
                                           mappings + "]");
        out += ",\n  {\"group\": \"\", \"objects\": [\n" + record.objects + "\n  ]}";
    }
    out += "\n]}\n";
    // The path is relative to the output folder, which main puts in front when it writes the
    // files.
    content.files["records/look.json"] = out;
    content.records.push_back("records/look.json");
}
