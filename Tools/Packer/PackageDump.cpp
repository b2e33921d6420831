/*
 * Prints a binary package as text, in the order of its bytes. DumpPackage reads the header and
 * each section's directory, cuts every record out into a reader of its own and hands it to the
 * dumper for the section's type. NameBook gathers names as they are registered, and its Describe
 * turns hashes back into text wherever one is printed. Output is written while reading, so after a
 * fault the stream holds all that came before it, and the error text says where the dump stopped.
 */
#include "Packer/PackageDump.h"

#include "Core/ByteReader.h"
#include "Core/Factory.h"
#include "Core/FactoryRegistry.h"
#include "Core/HashedName.h"
#include "Core/OwnedPtr.h"
#include "Core/PropertyDescriptor.h"
#include "Core/PropertyValues.h"
#include "Core/ReflectedObject.h"
#include "Core/TypeDescriptor.h"
#include "Packer/MaterialSource.h"
#include "Packer/TextureSource.h"
#include "Render/Animation.h"
#include "Render/Geometry.h"
#include "Render/GeometrySectionLoader.h"
#include "Render/SceneNode.h"

#include <cstdio>
#include <initializer_list>
#include <sstream>

namespace
{
// Pads to 16 digits, so all hashes have the same width. The prefix, the digits and the terminator
// take 19 of the 24 characters.
std::string Hex(uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof(text), "0x%016llX", static_cast<unsigned long long>(value));
    return text;
}

// Appending rather than chaining operator+ on temporaries keeps g++ 12's -Wrestrict quiet.
std::string NumberList(std::initializer_list<float> values)
{
    std::string text = "[";
    for (const float value : values)
    {
        // A length above 1 means that something already follows the opening bracket, so the first
        // number gets no comma.
        text.append(text.size() > 1 ? ", " : "").append(DumpNumber(value));
    }
    return text.append("]");
}

// Keeps a text on one line and its end recognisable: quotes and backslashes get a backslash, and
// control characters become hex, a line feed "\x0A". Bytes from 0x80 up pass unchanged, which
// keeps UTF-8 readable.
std::string Quote(const std::string& text)
{
    std::string out = "\"";
    // Must be unsigned: where char is signed, the bytes of UTF-8 letters would be negative and
    // would pass the test for control characters.
    for (unsigned char c : text)
    {
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += char(c);
        }
        else if (c < 0x20 || c == 0x7F)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\x%02X", c);
            out += escaped;
        }
        else
        {
            out += char(c);
        }
    }
    return out + "\"";
}

// Turns each code point into one to four bytes. An unpaired surrogate is not refused but written
// as a three-byte sequence of its own value, so a damaged text can still be shown.
std::string Utf16ToUtf8(const std::u16string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        uint32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
        {
            // Each half of a pair carries ten bits above 0x10000. For 0xD83D 0xDE00 that is
            // 0x10000 + 0xF400 + 0x200 = 0x1F600. The second half is then stepped over, so that it
            // is not written again.
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (code < 0x80)
        {
            out += char(code);
        }
        else if (code < 0x800)
        {
            // The upper bits go into the lead byte and the low six into the next one: 0xE9 gives
            // 0xC3 0xA9.
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        }
        else if (code < 0x10000)
        {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
        else
        {
            // Four bytes for what a surrogate pair gave: 0x1F600 becomes 0xF0 0x9F 0x98 0x80.
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }
    return out;
}

// The type decides which member of the value is looked at, so it must be the same type that the
// value was read with.
std::string ValueText(PropertyType type, const PropertyValue& value, const NameBook& names)
{
    switch (type)
    {
    case PropertyType::Bool:
        return value.boolValue ? "true" : "false";
    case PropertyType::Int8:
        return std::to_string(value.int8Value);
    case PropertyType::UInt8:
        return std::to_string(value.uint8Value);
    case PropertyType::Int16:
        return std::to_string(value.int16Value);
    case PropertyType::UInt16:
        return std::to_string(value.uint16Value);
    case PropertyType::UInt32:
        return std::to_string(value.uint32Value);
    case PropertyType::Int32:
        return std::to_string(value.int32Value);
    case PropertyType::Float:
        return DumpNumber(value.floatValue);
    case PropertyType::Double:
    {
        char text[40];
        // 17 significant digits are enough to get the same double back from the text.
        std::snprintf(text, sizeof(text), "%.17g", value.doubleValue);
        return text;
    }
    case PropertyType::String:
        return Quote(value.stringValue.Text());
    case PropertyType::FloatPair:
        return NumberList({value.floatPairValue.first, value.floatPairValue.second});
    case PropertyType::Vector3:
    // A three-part colour is held in the vector member, so both types print from it.
    case PropertyType::Colour3:
        return NumberList({value.vector3Value.x, value.vector3Value.y, value.vector3Value.z});
    case PropertyType::Vector4:
        return NumberList({value.vector4Value.x, value.vector4Value.y, value.vector4Value.z, value.vector4Value.w});
    case PropertyType::Quaternion:
        return NumberList(
            {value.quaternionValue.x, value.quaternionValue.y, value.quaternionValue.z, value.quaternionValue.w});
    case PropertyType::Colour:
        return NumberList({value.colourValue.r, value.colourValue.g, value.colourValue.b, value.colourValue.a});
    case PropertyType::ResourceId:
        return names.Describe(value.uint64Value);
    // Object references are printed by DumpObject itself and do not come here from it. With no
    // default label, a compiler that warns of unhandled enumerators points at this switch when a
    // type is added.
    case PropertyType::NoBinaryForm:
    case PropertyType::ObjectReference:
        break;
    }
    return "?";
}

// The numbers are those PackageBuild.cpp gives its sections. The word is only for show: a type
// without a name here is printed as unknown and does not stop the dump.
const char* SectionKind(uint8_t type)
{
    switch (type)
    {
    case 0:
        return "texture";
    case 1:
        return "scene";
    case 2:
        return "material";
    case 3:
        return "string table";
    case 5:
        return "geometry";
    case 6:
        return "animation";
    case 7:
        return "Serialisable";
    default:
        return "unknown";
    }
}

// Prints each label with its text. It has no message of its own; DumpPackage supplies one when
// this returns false.
bool DumpStringTable(ByteReader& reader, const NameBook& names, std::ostream& out)
{
    uint32_t count = 0;
    // An entry takes at least 12 bytes, 8 for the label and 4 for the length of its text. With
    // that size ReadCount can refuse a count that the rest of the record could not hold.
    if (!reader.ReadCount(count, 0xFFFFFFFFu, 12))
    {
        return false;
    }
    out << "    " << count << " labels\n";
    for (uint32_t i = 0; i < count; ++i)
    {
        uint64_t label = 0;
        uint32_t units = 0;
        if (!reader.ReadUInt64(label) || !reader.ReadCount(units, 0xFFFFFFFFu, 2))
        {
            return false;
        }
        std::u16string text;
        bool ended = false;
        for (uint32_t u = 0; u < units; ++u)
        {
            uint16_t unit = 0;
            reader.ReadU16(unit);
            // The text ends at its first zero unit, but the loop still reads the remaining units,
            // so that the reader stands at the next label afterwards.
            ended = ended || unit == 0;
            if (!ended)
            {
                text.push_back(char16_t(unit));
            }
        }
        out << "    " << names.Describe(label) << " " << Quote(Utf16ToUtf8(text)) << "\n";
    }
    return !reader.HasFailed();
}

// Prints one object and leaves the reader at the start of the next, since a record can hold
// several in a row. The values carry no types of their own; these come from the registered class,
// so the class must be known to the factory registry.
bool DumpObject(ByteReader& reader, const NameBook& names, std::ostream& out, std::string& error)
{
    uint64_t classHash = 0;
    uint64_t id = 0;
    if (!reader.ReadUInt64(classHash) || !reader.ReadUInt64(id))
    {
        error = "an object's header is cut short";
        return false;
    }
    out << "    object " << names.Describe(id) << " class " << names.Describe(classHash) << "\n";
    const Factory* factory = FactoryRegistry::Find(classHash);
    // Without the class the widths of the values are unknown, so there is no way to step over the
    // object to the next one.
    if (factory == nullptr)
    {
        error = "class " + Hex(classHash) + " is not registered, so its values cannot be read";
        return false;
    }
    OwnedPtr<ReflectedObject> object;
    // The object is made only to get at its class descriptor. The values read below are printed,
    // not stored in it.
    factory->Create(object, 0);
    const TypeDescriptor& descriptor = object->GetClassDescriptor();
    // An object has two runs of properties: first the single values and references, then the
    // lists. A property found in the wrong run is an error, as its bytes would be taken for
    // something else.
    for (int section = 0; section < 2; ++section)
    {
        uint32_t count = 0;
        // The smallest property is its 8-byte hash; one in the list run has a 4-byte element count
        // as well, which makes 12.
        if (!reader.ReadCount(count, 0xFFFFFFFFu, section == 0 ? 8 : 12))
        {
            error = "an object's property count runs past its record";
            return false;
        }
        for (uint32_t i = 0; i < count; ++i)
        {
            uint64_t hash = 0;
            reader.ReadUInt64(hash);
            const PropertyDescriptor* property = descriptor.FindProperty(hash);
            // An unknown property ends the dump for the same reason as an unknown class: the
            // length of its value cannot be told.
            if (property == nullptr)
            {
                error = "property " + Hex(hash) + " is not a property of the class";
                return false;
            }
            out << "      " << names.Describe(hash) << ": ";
            if (section == 0 && property->GetKind() == PropertyKind::Value)
            {
                PropertyType type = static_cast<const ValueProperty*>(property)->GetType();
                PropertyValue value;
                // Single values and list elements are read with different layouts, so this one
                // must not be swapped with the layout used for lists below.
                if (!ReadValue(reader, type, ValueLayout::Single, value))
                {
                    error = "a value does not fit its record";
                    return false;
                }
                out << ValueText(type, value, names) << "\n";
            }
            else if (section == 0 && property->GetKind() == PropertyKind::Reference)
            {
                uint64_t target = 0;
                reader.ReadUInt64(target);
                out << "-> " << names.Describe(target) << "\n";
            }
            else if (section == 1 && property->GetKind() == PropertyKind::List)
            {
                PropertyType type = static_cast<const ListProperty*>(property)->GetType();
                uint32_t elements = 0;
                uint32_t minimum = MinimumValueSize(type);
                // A type whose minimum size is 0 is counted as one byte an element, so that the
                // count is still limited by the bytes that are left.
                if (!reader.ReadCount(elements, 0xFFFFFFFFu, minimum == 0 ? 1 : minimum))
                {
                    error = "a list runs past its record";
                    return false;
                }
                out << "[";
                for (uint32_t e = 0; e < elements; ++e)
                {
                    out << (e == 0 ? "" : ", ");
                    // References in a list are plain 8-byte ids and are read here, because
                    // ValueText has no text for them.
                    if (type == PropertyType::ObjectReference)
                    {
                        uint64_t target = 0;
                        reader.ReadUInt64(target);
                        out << "-> " << names.Describe(target);
                        continue;
                    }
                    PropertyValue value;
                    if (!ReadValue(reader, type, ValueLayout::ListElement, value))
                    {
                        error = "a list element does not fit its record";
                        return false;
                    }
                    out << ValueText(type, value, names);
                }
                out << "]\n";
            }
            else
            {
                error = "property " + names.Describe(hash) + " stands in the wrong section";
                return false;
            }
        }
    }
    // Catches the reads above whose results were not looked at, such as the hashes and the
    // reference targets.
    if (reader.HasFailed())
    {
        error = "an object runs past its record";
        return false;
    }
    return true;
}
// Header, then per track its node, property, kind and keys; the game's reader checks the record first.
bool DumpAnimation(ByteReader& record, const NameBook& names, std::ostream& out, std::string& problem)
{
    // The registry has to exist before the tracks below look up their types in it.
    CreateAnimationTrackTypeRegistry();
    {
        Animation check(0);
        // A second reader on the same bytes, so the check does not move the cursor of the record.
        // The loop below leaves the results of its reads unexamined and relies on this check
        // having passed.
        ByteReader reader(record.GetData(), record.GetSize());
        if (const char* fault = check.Read(reader))
        {
            problem = fault;
            return false;
        }
    }
    uint32_t keyCount = 0;
    uint32_t keysPerSecond = 0;
    uint32_t trackCount = 0;
    // The first four bytes are stepped over and not shown.
    record.Skip(4);
    record.ReadU32(keyCount);
    record.ReadU32(keysPerSecond);
    record.ReadU32(trackCount);
    out << "    animation: " << keyCount << " keys at " << keysPerSecond << " per second, " << trackCount
        << " tracks\n";
    // Indexed by the numbers in the record, but only after the registry has found a type for them.
    // A newly registered value kind or interpolation needs a name here too.
    const char* valueNames[] = {"bool", "float", "vector3", "quaternion"};
    const char* interpolationNames[] = {"step", "linear", "spherical"};
    for (uint32_t t = 0; t < trackCount; ++t)
    {
        uint64_t node = 0;
        uint64_t property = 0;
        uint32_t valueKind = 0;
        uint32_t reservedKind = 0;
        uint32_t interpolation = 0;
        uint32_t byteCount = 0;
        record.ReadUInt64(node);
        record.ReadUInt64(property);
        record.ReadU32(valueKind);
        record.ReadU32(reservedKind);
        record.ReadU32(interpolation);
        record.ReadU32(byteCount);
        const AnimationTrackType* type =
            GetAnimationTrackTypeRegistry()->Find(valueKind, reservedKind, interpolation);
        out << "    track " << names.Describe(node) << " " << names.Describe(property) << ": ";
        // The byte count lets a track of unknown kinds be passed over, so the tracks behind it are
        // still printed.
        if (type == nullptr)
        {
            out << "kinds (" << valueKind << ", " << reservedKind << ", " << interpolation << "), not read, "
                << byteCount << " bytes\n";
            record.Skip(byteCount);
            continue;
        }
        out << valueNames[valueKind] << " " << interpolationNames[interpolation] << " [";
        // The keys are read through a reader limited to this track, while the record moves on by
        // the full byte count. The next track is found even if the keys do not use up all the
        // bytes.
        ByteReader values(record.GetData() + record.GetCursor(), byteCount);
        record.Skip(byteCount);
        // The keys start after the first four bytes of the track's data.
        values.Skip(4);
        for (uint32_t k = 0; k < keyCount; ++k)
        {
            out << (k == 0 ? "" : ", ");
            if (valueKind == kAnimationBool)
            {
                uint8_t value = 0;
                values.ReadByte(value);
                out << (value != 0 ? "true" : "false");
                continue;
            }
            float v[4] = {};
            // The size is in bytes and each part is a 4-byte float, so a vector of 12 bytes gives
            // 3. The buffer holds four parts, the widest value printed here.
            const uint32_t width = type->valueSize / 4;
            for (uint32_t i = 0; i < width; ++i)
            {
                values.ReadFloat(v[i]);
            }
            out << (width == 1 ? DumpNumber(v[0]) : width == 3 ? NumberList({v[0], v[1], v[2]})
                                                           : NumberList({v[0], v[1], v[2], v[3]}));
        }
        out << "]\n";
    }
    return true;
}

// Header, the vertices as numbers in layout order, and the lists' indices.
bool DumpGeometry(ByteReader& record, std::ostream& out, std::string& problem)
{
    GeometryRecordHeader header;
    // Also fills in the header that everything below depends on. The later reads are not checked
    // one by one, so nothing may be read before this has passed.
    if (const char* fault = CheckGeometryRecord(record.GetData(), record.GetSize(), header))
    {
        problem = fault;
        return false;
    }
    out << "    geometry: mask " << header.attributeMask << ", " << header.vertexCount << " vertices, "
        << header.triangleListCount << " lists, box "
        << NumberList({header.minimum[0], header.minimum[1], header.minimum[2]}) << " to "
        << NumberList({header.maximum[0], header.maximum[1], header.maximum[2]}) << "\n";
    record.Skip(kGeometryRecordHeaderSize);
    // Goes with the array below, place by place: how many 4-byte parts each attribute has, in the
    // order they lie in a vertex. Positions with the first texture coordinates make 3 + 2 = 5
    // parts, or 20 bytes.
    const uint32_t widths[5] = {3, 3, 1, 2, 2};
    const uint32_t kinds[5] = {kVertexPositions, kVertexNormals, kVertexColours0, kVertexTextureCoordinates0,
                               kVertexTextureCoordinates1};
    // Without bytes a vertex shows nothing, and its count may be anything.
    const uint32_t shown = GetVertexStride(header.attributeMask) > 0 ? header.vertexCount : 0;
    for (uint32_t v = 0; v < shown; ++v)
    {
        std::string line;
        for (int k = 0; k < 5; ++k)
        {
            // Attributes missing from the mask take no bytes in the vertex, so nothing may be read
            // for them.
            if ((header.attributeMask & kinds[k]) == 0)
            {
                continue;
            }
            for (uint32_t i = 0; i < widths[k]; ++i)
            {
                line.append(line.empty() ? "" : ", ");
                // A colour is one packed 32-bit word and is shown in hex; read as a float it would
                // give a meaningless number.
                if (kinds[k] == kVertexColours0)
                {
                    uint32_t colour = 0;
                    record.ReadU32(colour);
                    char text[16];
                    std::snprintf(text, sizeof(text), "0x%08X", colour);
                    line.append(text);
                }
                else
                {
                    float value = 0.0f;
                    record.ReadFloat(value);
                    line.append(DumpNumber(value));
                }
            }
        }
        out << "      vertex " << v << ": [" << line << "]\n";
    }
    for (uint32_t list = 0; list < header.triangleListCount; ++list)
    {
        uint32_t triangles = 0;
        // Each list starts with its number of triangles, followed by three 16-bit indices for
        // each: 2 triangles print 6 indices.
        record.ReadU32(triangles);
        out << "      list " << list << ": " << triangles << " triangles [";
        for (uint32_t i = 0; i < triangles * 3; ++i)
        {
            uint16_t index = 0;
            record.ReadU16(index);
            out << (i > 0 ? ", " : "") << index;
        }
        out << "]\n";
    }
    return true;
}
// Indexed by the kind byte of a node, so the order must follow those numbers. There are nine names
// for the kinds 0 to 8, and DumpSceneNodes refuses higher ones before it looks here.
const char* const kNodeKinds[] = {"transform", "mesh", "ambient_light", "directional_light", "point_light",
                                  "perspective_camera", "perspective_look_at_camera", "orthographic_camera",
                                  "orthographic_look_at_camera"};

// Moves the record on by four bytes for each number. A failed read is not reported here;
// DumpSceneNodes asks the record once the node is complete.
std::string ReadFloats(ByteReader& record, int count)
{
    std::string text = "[";
    for (int i = 0; i < count; ++i)
    {
        float value = 0.0f;
        record.ReadFloat(value);
        text += (i > 0 ? ", " : "") + DumpNumber(value);
    }
    return text + "]";
}

// Each node on a line of its own, indented by its depth, with its kind's values.
bool DumpSceneNodes(ByteReader& record, const NameBook& names, uint32_t depth, std::ostream& out,
                    std::string& problem)
{
    uint32_t count = 0;
    // The least a node takes is 53 bytes: the kind (1), the name (8), ten floats for translation,
    // rotation and scale (40) and the count of its children (4).
    if (!record.ReadCount(count, 0xFFFFFFFFu, 1 + 8 + 40 + 4))
    {
        problem = "its nodes run past the record";
        return false;
    }
    for (uint32_t n = 0; n < count; ++n)
    {
        uint8_t kind = 0;
        uint64_t name = 0;
        record.ReadByte(kind);
        record.ReadUInt64(name);
        if (kind > kLastRecordedNodeKind)
        {
            problem = "a node has kind " + std::to_string(kind) + ", above 8";
            return false;
        }
        // Tested for a node, not for a list: a node on the last allowed level still reads its
        // count of children, and a count of 0 passes. The limit also bounds the recursion on a
        // damaged record.
        if (depth >= kMaxSceneRecordDepth)
        {
            problem = "its nodes nest deeper than 64 levels";
            return false;
        }
        const std::string indent(6 + 2 * depth, ' ');
        out << indent << kNodeKinds[kind] << " " << names.Describe(name) << ": translation " << ReadFloats(record, 3);
        // Several reads in one chain rely on the C++17 rule that the operands of << are evaluated
        // from left to right. That makes the rotation come out of the record before the scale.
        out << ", rotation " << ReadFloats(record, 4) << ", scale " << ReadFloats(record, 3);
        switch (static_cast<SceneNodeKind>(kind))
        {
        // A mesh names its geometry and then a counted list of materials, each an 8-byte hash.
        case SceneNodeKind::MeshInstance:
        {
            uint64_t geometry = 0;
            uint32_t parts = 0;
            record.ReadUInt64(geometry);
            record.ReadCount(parts, 0xFFFFFFFFu, 8);
            out << ", geometry " << names.Describe(geometry) << ", materials [";
            for (uint32_t p = 0; p < parts; ++p)
            {
                uint64_t material = 0;
                record.ReadUInt64(material);
                out << (p > 0 ? ", " : "") << names.Describe(material);
            }
            out << "]";
            break;
        }
        case SceneNodeKind::AmbientLight:
        case SceneNodeKind::DirectionalLight:
            out << ", intensity " << ReadFloats(record, 1) << ", colour " << ReadFloats(record, 3);
            break;
        case SceneNodeKind::PointLight:
            // Eight floats in all, read in this order: 1, 3, 1 and 3. Moving a part of the line
            // changes which bytes it shows.
            out << ", intensity " << ReadFloats(record, 1) << ", colour " << ReadFloats(record, 3) << ", range "
                << ReadFloats(record, 1) << ", attenuation " << ReadFloats(record, 3);
            break;
        case SceneNodeKind::PerspectiveCamera:
            out << ", near, far, field of view " << ReadFloats(record, 3);
            break;
        case SceneNodeKind::OrthographicCamera:
            out << ", near, far, width, height " << ReadFloats(record, 4);
            break;
        // Plain transforms and the two look-at cameras come here; nothing beyond the common part
        // is read for them.
        default:
            break;
        }
        out << "\n";
        // Asked before going down to the children, because after a failed read the next bytes
        // cannot be taken for their count.
        if (record.HasFailed())
        {
            problem = "its nodes run past the record";
            return false;
        }
        // The children's count and nodes follow directly after the node's own values, so the
        // recursion continues on the same reader and returns with it at the next sibling.
        if (!DumpSceneNodes(record, names, depth + 1, out, problem))
        {
            return false;
        }
    }
    return true;
}

bool DumpScene(ByteReader& record, const NameBook& names, std::ostream& out, std::string& problem)
{
    out << "    scene:\n";
    if (!DumpSceneNodes(record, names, 0, out, problem))
    {
        return false;
    }
    // The node counts alone decide where the tree ends, so surplus bytes show up only here.
    if (!record.AtEnd())
    {
        problem = "bytes follow the last node";
        return false;
    }
    return true;
}
} // namespace

// Nine significant digits tell any two floats apart, so the text can be read back to the same
// value: 0.1f prints as 0.100000001, and 1.0f simply as 1.
std::string DumpNumber(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.9g", double(value));
    return text;
}

// The listener is bound to this object's address, so the book has to stay where it is while
// connected.
NameBook::NameBook() : m_listener(MakeDelegate(this, &NameBook::OnName))
{
    NameRegistry::Connect(m_listener);
}

// Without this the registry would go on calling a book that no longer exists.
NameBook::~NameBook()
{
    NameRegistry::Disconnect(m_listener);
}

// Takes a name directly, without the registry. A text whose hash is already in the book replaces
// the earlier one, as it does in OnName.
void NameBook::Add(const char* text)
{
    m_names[HashText(text)] = text;
}

void NameBook::OnName(String text, uint64_t hash)
{
    m_names[hash] = text.Text();
}

// Known names come in quotes and unknown hashes in bare hex, so a reader of the dump can tell them
// apart.
std::string NameBook::Describe(uint64_t hash) const
{
    auto found = m_names.find(hash);
    return found != m_names.end() ? Quote(found->second) : Hex(hash);
}

// Walks the package once from front to back. False means the layout or a record was faulty, with
// the section and entry named in the error once the header is past.
bool DumpPackage(const std::vector<uint8_t>& bytes, const NameBook& names, std::ostream& out,
                 std::string& error)
{
    ByteReader reader(bytes.data(), bytes.size());
    uint32_t first = 0;
    uint32_t second = 0;
    uint32_t sections = 0;
    if (!reader.ReadU32(first) || !reader.ReadU32(second) || !reader.ReadU32(sections))
    {
        error = "the 12-byte header is cut short";
        return false;
    }
    out << "package: " << sections << " sections (header words " << Hex(first) << ", " << Hex(second)
        << ")\n";
    for (uint32_t s = 0; s < sections; ++s)
    {
        uint8_t type = 0;
        uint32_t count = 0;
        // A directory entry is 24 bytes: two 8-byte hashes and two 4-byte words. The product is
        // taken in 64 bits, as a count of 0x20000000 would wrap to 0 in 32. It has to be tested
        // before the vector below is sized by the count.
        if (!reader.ReadByte(type) || !reader.ReadU32(count) || uint64_t(count) * 24 > reader.Remaining())
        {
            error = "section " + std::to_string(s) + ": its header or directory is cut short";
            return false;
        }
        out << "section " << s << ": type " << unsigned(type) << " (" << SectionKind(type) << "), " << count
            << " entries\n";
        struct Entry
        {
            uint64_t group, resource;
            uint32_t size, unused;
        };
        // The whole directory stands before the first record of its section, so all of it must be
        // read before any record can be reached.
        std::vector<Entry> entries(count);
        for (Entry& entry : entries)
        {
            reader.ReadUInt64(entry.group);
            reader.ReadUInt64(entry.resource);
            reader.ReadU32(entry.size);
            reader.ReadU32(entry.unused);
        }
        for (uint32_t e = 0; e < count; ++e)
        {
            const Entry& entry = entries[e];
            out << "  entry " << e << ": group " << names.Describe(entry.group) << " resource "
                << names.Describe(entry.resource) << " size " << entry.size << "\n";
            if (entry.size > reader.Remaining())
            {
                error = "section " + std::to_string(s) + " entry " + std::to_string(e) +
                        ": the record is cut short";
                return false;
            }
            ByteReader record(reader.GetData() + reader.GetCursor(), entry.size);
            // Moves past the record by its directory size before it is dumped, so the next one is
            // found however much the dumper reads.
            reader.Skip(entry.size);
            std::string problem;
            bool ok = true;
            if (type == 0)
            {
                ok = DumpTexture(record, out, problem);
            }
            else if (type == 1)
            {
                ok = DumpScene(record, names, out, problem);
            }
            else if (type == 2)
            {
                ok = DumpMaterial(record, names, out, problem);
            }
            else if (type == 3)
            {
                ok = DumpStringTable(record, names, out);
                // Set whether or not the call failed; it is used only when ok is false.
                problem = "the string table is shorter than its counts say";
            }
            else if (type == 5)
            {
                ok = DumpGeometry(record, out, problem);
            }
            else if (type == 6)
            {
                ok = DumpAnimation(record, names, out, problem);
            }
            else if (type == 7)
            {
                // A record of this type is a run of objects without a count, read until its bytes
                // are used up. An empty record prints none.
                while (ok && !record.AtEnd())
                {
                    ok = DumpObject(record, names, out, problem);
                }
            }
            // A type that has no branch above leaves ok true, so its records are passed over with
            // only their entry lines shown.
            if (!ok)
            {
                error = "section " + std::to_string(s) + " entry " + std::to_string(e) + ": " + problem;
                return false;
            }
        }
    }
    // Extra bytes at the end are mentioned but are not a fault, unlike those behind the nodes of a
    // scene.
    if (!reader.AtEnd())
    {
        out << "(" << reader.Remaining() << " bytes after the last section)\n";
    }
    return true;
}
