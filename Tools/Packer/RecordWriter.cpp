/*
 * Turns parsed record sources into the binary records of a package section. AddSource checks the
 * shape of a source tree and keeps a copy, with record and object entries whose property nodes
 * point into that copy. Build then indexes every object by group and name, has WriteObject convert
 * each one to bytes, and finally checks that references lead to objects of the right class. Values
 * take a detour through a live object made by the class's factory, so the property's own setter
 * can refuse them and the bytes are read back from real storage. The first problem stops the work
 * and is reported with file and line.
 */
#include "Packer/RecordWriter.h"

#include "Core/ByteBuffer.h"
#include "Core/Factory.h"
#include "Core/FactoryRegistry.h"
#include "Core/HashedName.h"
#include "Core/OwnedPtr.h"
#include "Core/PropertyDescriptor.h"
#include "Core/PropertyValues.h"
#include "Core/ReflectedObject.h"
#include "Core/TypeDescriptor.h"

#include <cmath>
#include <limits>
#include <map>
#include <memory>

namespace
{
SourceError At(const std::string& file, int line, const std::string& text)
{
    return SourceError{file, line, text};
}

// Takes the result of Find directly: a missing key arrives as null and fails like a node of the
// wrong kind. On failure the text is left as it was, which lets a caller set a default first.
bool GetText(const SourceNode* node, std::string& text)
{
    if (node == nullptr || node->kind != SourceNode::Kind::String)
    {
        return false;
    }
    text = node->text;
    return true;
}

// Integers are accepted wherever a number is wanted, so a source may say 1 instead of 1.0.
// Integers beyond 2^53 are rounded to the nearest double: 9007199254740993 becomes
// 9007199254740992.
bool ToDouble(const SourceNode& node, double& value)
{
    switch (node.kind)
    {
    case SourceNode::Kind::Integer:
        value = double(node.integerValue);
        return true;
    case SourceNode::Kind::Unsigned:
        value = double(node.unsignedValue);
        return true;
    case SourceNode::Kind::Float:
        value = node.floatValue;
        return true;
    default:
        return false;
    }
}

// Both bounds are inclusive. An unsigned node is compared with high before the cast, so a number
// above the signed range cannot turn negative and slip through. The value may already be
// overwritten when the result is false: 300 for the range 0 to 255 is stored, then refused.
bool ToInteger(const SourceNode& node, int64_t low, int64_t high, int64_t& value)
{
    if (node.kind == SourceNode::Kind::Integer)
    {
        value = node.integerValue;
    }
    else if (node.kind == SourceNode::Kind::Unsigned && node.unsignedValue <= uint64_t(high))
    {
        value = int64_t(node.unsignedValue);
    }
    else
    {
        return false;
    }
    return value >= low && value <= high;
}

// The array must have exactly count elements, neither more nor fewer. Elements before a bad one
// have already been written to out, so callers drop the whole array on false.
bool FillFloats(const SourceNode& node, size_t count, float* out)
{
    if (node.kind != SourceNode::Kind::Array || node.elements.size() != count)
    {
        return false;
    }
    for (size_t i = 0; i < count; ++i)
    {
        double value = 0;
        // Finiteness is tested after narrowing to float, because a number such as 1e39 is finite
        // as a double but too large for a float.
        if (!ToDouble(node.elements[i], value) || !std::isfinite(float(value)))
        {
            return false;
        }
        out[i] = float(value);
    }
    return true;
}

// What a source value of the type looks like, for messages.
const char* Describe(PropertyType type)
{
    switch (type)
    {
    case PropertyType::Bool:
        return "true or false";
    case PropertyType::Int8:
        return "an integer from -128 to 127";
    case PropertyType::UInt8:
        return "an integer from 0 to 255";
    case PropertyType::Int16:
        return "an integer from -32768 to 32767";
    case PropertyType::UInt16:
        return "an integer from 0 to 65535";
    case PropertyType::UInt32:
        return "an integer from 0 to 4294967295";
    case PropertyType::Int32:
        return "an integer from -2147483648 to 2147483647";
    case PropertyType::Float:
    case PropertyType::Double:
        return "a number";
    case PropertyType::String:
        return "a string without zero characters";
    case PropertyType::FloatPair:
        return "an array of 2 numbers";
    case PropertyType::Vector3:
        return "an array of 3 numbers [x, y, z]";
    case PropertyType::Colour3:
        return "an array of 3 numbers [r, g, b]";
    case PropertyType::Vector4:
        return "an array of 4 numbers";
    case PropertyType::Quaternion:
        return "an array of 4 numbers [x, y, z, w]";
    case PropertyType::Colour:
        return "an array of 4 numbers [r, g, b, a]";
    case PropertyType::ResourceId:
        return "a resource name or an unsigned integer";
    case PropertyType::ObjectReference:
        return "an object name";
    case PropertyType::NoBinaryForm:
        return "nothing: it has no stored form";
    }
    // Reached only for a value outside the listed types; the switch has no default case.
    return "a value";
}

// Converts a source value into the storage of the type. False when it does not fit.
bool ToValue(const SourceNode& node, PropertyType type, PropertyValue& value)
{
    int64_t integer = 0;
    double number = 0;
    switch (type)
    {
    case PropertyType::Bool:
        if (node.kind != SourceNode::Kind::Bool)
        {
            return false;
        }
        value.boolValue = node.boolValue;
        return true;
    case PropertyType::Int8:
        // The comma expression assigns only after the range check has passed and then yields true.
        // For 200, ToInteger returns false, the && stops there and int8Value is not touched. The
        // other integer types work the same way with their own limits.
        return ToInteger(node, -128, 127, integer) && ((value.int8Value = int8_t(integer)), true);
    case PropertyType::UInt8:
        return ToInteger(node, 0, 255, integer) && ((value.uint8Value = uint8_t(integer)), true);
    case PropertyType::Int16:
        return ToInteger(node, -32768, 32767, integer) && ((value.int16Value = int16_t(integer)), true);
    case PropertyType::UInt16:
        return ToInteger(node, 0, 65535, integer) && ((value.uint16Value = uint16_t(integer)), true);
    case PropertyType::UInt32:
        return ToInteger(node, 0, 0xFFFFFFFFll, integer) && ((value.uint32Value = uint32_t(integer)), true);
    case PropertyType::Int32:
        return ToInteger(node, -2147483648ll, 2147483647ll, integer) &&
               ((value.int32Value = int32_t(integer)), true);
    case PropertyType::Float:
        if (!ToDouble(node, number) || !std::isfinite(float(number)))
        {
            return false;
        }
        value.floatValue = float(number);
        return true;
    case PropertyType::Double:
        if (!ToDouble(node, number))
        {
            return false;
        }
        value.doubleValue = number;
        return true;
    case PropertyType::String:
        // The text is handed on as a C string, which would end at the first zero character and
        // silently lose the rest, so such text is refused.
        if (node.kind != SourceNode::Kind::String || node.text.find('\0') != std::string::npos)
        {
            return false;
        }
        value.stringValue = String(node.text.c_str());
        return true;
    case PropertyType::FloatPair:
    {
        float f[2];
        if (!FillFloats(node, 2, f))
        {
            return false;
        }
        value.floatPairValue.first = f[0];
        value.floatPairValue.second = f[1];
        return true;
    }
    // Both types share vector3Value as storage; they differ only in the wording Describe gives
    // them.
    case PropertyType::Vector3:
    case PropertyType::Colour3:
    {
        float f[3];
        if (!FillFloats(node, 3, f))
        {
            return false;
        }
        value.vector3Value = Vector3(f[0], f[1], f[2]);
        return true;
    }
    case PropertyType::Vector4:
    {
        float f[4];
        if (!FillFloats(node, 4, f))
        {
            return false;
        }
        value.vector4Value = Vector4(f[0], f[1], f[2], f[3]);
        return true;
    }
    case PropertyType::Quaternion:
    {
        float f[4];
        if (!FillFloats(node, 4, f))
        {
            return false;
        }
        // The source order is x, y, z, w, but the constructor is given w first. The array [0, 0,
        // 0, 1] therefore passes 1, 0, 0, 0.
        value.quaternionValue = Quaternion(f[3], f[0], f[1], f[2]);
        return true;
    }
    case PropertyType::Colour:
    {
        float f[4];
        if (!FillFloats(node, 4, f))
        {
            return false;
        }
        value.colourValue = Colour(f[0], f[1], f[2], f[3]);
        return true;
    }
    case PropertyType::ResourceId:
        // A string is always hashed as a name, even when it consists of digits: "12" gives the
        // hash of that text, while a bare 12 is used as the id itself. Whether such a resource
        // exists is not checked here.
        if (node.kind == SourceNode::Kind::String)
        {
            value.uint64Value = HashText(node.text.c_str());
            return true;
        }
        if (node.kind == SourceNode::Kind::Unsigned)
        {
            value.uint64Value = node.unsignedValue;
            return true;
        }
        // Negative numbers are refused, since the cast would turn -1 into the largest 64-bit id.
        if (node.kind == SourceNode::Kind::Integer && node.integerValue >= 0)
        {
            value.uint64Value = uint64_t(node.integerValue);
            return true;
        }
        return false;
    // References need the index of all objects to be resolved, so they do not pass through this
    // conversion; WriteObject collects their ids separately.
    case PropertyType::NoBinaryForm:
    case PropertyType::ObjectReference:
        return false;
    }
    return false;
}

// What the index keeps of an object: its class, for checking references to it, and its place in
// the source, for the message about a duplicate. The descriptor pointer is kept after the object
// it was obtained from is gone, so it must belong to the class and not to the instance.
struct KnownObject
{
    const TypeDescriptor* descriptor;
    std::string file;
    int line;
};

using ObjectIndex = std::map<std::pair<uint64_t, uint64_t>, KnownObject>;

// A reference resolves as the loader will look it up: in the record's group, then in group 0.
bool CheckReference(const ObjectIndex& index, uint64_t group, const SourceNode& node,
                    const TypeDescriptor& target, uint64_t& id, std::string& problem)
{
    // Null is a valid reference and is stored as id 0, with no lookup and no class check.
    if (node.kind == SourceNode::Kind::Null)
    {
        id = 0;
        return true;
    }
    if (node.kind != SourceNode::Kind::String || node.text.empty())
    {
        problem = "a reference is an object name or null";
        return false;
    }
    id = HashText(node.text.c_str());
    // An object in the record's own group hides one of the same name in group 0.
    auto found = index.find({group, id});
    if (found == index.end())
    {
        found = index.find({0, id});
    }
    if (found == index.end())
    {
        problem = "no object named \"" + node.text + "\" in this group or in group 0";
        return false;
    }
    // The class is checked only on the object found first. If the group's own object has the wrong
    // class, that is an error, and group 0 is not tried as a second choice.
    if (!found->second.descriptor->Is(target))
    {
        const char* name = target.GetName();
        problem = "object \"" + node.text + "\" is not of class " + (name != nullptr ? name : "(unnamed)");
        return false;
    }
    return true;
}

// One property given in the source, held between checking and writing. Plain values are not kept
// here because they already sit in the live object. For references and lists of references, ids
// holds the hashes, with 0 for null. The node supplies the element count when a list is written.
struct StoredProperty
{
    const PropertyDescriptor* property;
    const SourceNode* node;
    std::vector<uint64_t> ids; // references, in element order
};
} // namespace

// Checks structure only: kinds, required keys and unknown keys. Class names, property names and
// references are left to Build, so sources may be added in any order and may refer to each other's
// objects.
bool RecordWriter::AddSource(const std::string& file, const SourceNode& root, SourceError& error)
{
    // The copy comes first because everything below walks it and object.properties keeps pointers
    // into it. It must stay in place for as long as m_records is used; pointers into the caller's
    // root could dangle once the caller drops it.
    m_roots.push_back(root);
    const SourceNode& kept = m_roots.back();
    const SourceNode* records = kept.Find("records");
    if (kept.kind != SourceNode::Kind::Object || records == nullptr ||
        records->kind != SourceNode::Kind::Array)
    {
        error = At(file, kept.line, "a record source is an object with an array \"records\"");
        return false;
    }
    for (const SourceNode& recordNode : records->elements)
    {
        RecordSource record;
        record.file = file;
        record.line = recordNode.line;
        const SourceNode* objects = recordNode.Find("objects");
        if (recordNode.kind != SourceNode::Kind::Object || objects == nullptr ||
            objects->kind != SourceNode::Kind::Array)
        {
            error = At(file, recordNode.line, "a record is an object with an array \"objects\"");
            return false;
        }
        // The group is optional. Without it record.group stays empty, and Build hashes that empty
        // text like any other name.
        const SourceNode* group = recordNode.Find("group");
        if (group != nullptr && !GetText(group, record.group))
        {
            error = At(file, group->line, "\"group\" is a name");
            return false;
        }
        const SourceNode* name = recordNode.Find("record");
        // Without a "record" key the record takes the name of its group. The default is set before
        // GetText runs, which replaces it only when a string is present.
        record.record = record.group;
        if (name != nullptr && (!GetText(name, record.record) || record.record.empty()))
        {
            error = At(file, name->line, "\"record\" is a name");
            return false;
        }
        // Refusing unknown keys catches misspellings that would otherwise pass unnoticed: with
        // "grop" instead of "group", the record would land in the group of the empty name.
        for (const auto& member : recordNode.members)
        {
            if (member.first != "group" && member.first != "record" && member.first != "objects")
            {
                error = At(file, member.second.line, "unknown key \"" + member.first + "\" in a record");
                return false;
            }
        }
        for (const SourceNode& objectNode : objects->elements)
        {
            ObjectSource object;
            object.file = file;
            object.line = objectNode.line;
            if (objectNode.kind != SourceNode::Kind::Object ||
                !GetText(objectNode.Find("class"), object.className) || object.className.empty() ||
                !GetText(objectNode.Find("name"), object.name) || object.name.empty())
            {
                error = At(file, objectNode.line, "an object has a \"class\" and a \"name\"");
                return false;
            }
            // Stays null when the key is absent, which is allowed; both WriteObject and the
            // reference check in Build test for it.
            object.properties = objectNode.Find("properties");
            if (object.properties != nullptr && object.properties->kind != SourceNode::Kind::Object)
            {
                error = At(file, object.properties->line, "\"properties\" is an object of key: value");
                return false;
            }
            // A misspelt "properties" would otherwise leave the pointer null and drop all the
            // object's values without a message.
            for (const auto& member : objectNode.members)
            {
                if (member.first != "class" && member.first != "name" && member.first != "properties")
                {
                    error = At(file, member.second.line, "unknown key \"" + member.first + "\" in an object");
                    return false;
                }
            }
            record.objects.push_back(object);
        }
        m_records.push_back(record);
    }
    return true;
}

// Works in three passes over m_records, and their order matters. The index must be complete before
// any reference is checked, because an object may refer to one defined later or in another source.
// The bytes are written before the references are checked, because WriteObject also proves what
// the last pass relies on: that each property exists and each list is an array. When the result is
// false, the section may already hold records and is not to be used.
bool RecordWriter::Build(PackageSection& section, SourceError& error) const
{
    section.type = 7;
    // Records left from an earlier call would otherwise end up in the package again.
    section.records.clear();

    // Every object by (group, id), so references can be checked wherever they point.
    ObjectIndex index;
    for (const RecordSource& record : m_records)
    {
        uint64_t group = HashText(record.group.c_str());
        for (const ObjectSource& object : record.objects)
        {
            const Factory* factory = FactoryRegistry::Find(HashText(object.className.c_str()));
            if (factory == nullptr)
            {
                error = At(object.file, object.line, "unknown class \"" + object.className + "\"");
                return false;
            }
            OwnedPtr<ReflectedObject> made;
            // An instance is needed only to reach the class descriptor, and it is gone at the end
            // of the iteration. It is made with id 0, as in WriteObject.
            factory->Create(made, 0);
            // The key holds no class and no record, so a name must be unique across the whole
            // group, even between objects of different classes or from different files. Since
            // hashes are compared, two different names with the same hash would also be reported
            // as a duplicate.
            auto key = std::make_pair(group, HashText(object.name.c_str()));
            auto existing = index.find(key);
            if (existing != index.end())
            {
                error = At(object.file, object.line,
                           "object \"" + object.name + "\" is already defined in this group at " +
                               existing->second.file + ":" + std::to_string(existing->second.line));
                return false;
            }
            index[key] = KnownObject{&made->GetClassDescriptor(), object.file, object.line};
        }
    }

    for (const RecordSource& record : m_records)
    {
        // One record becomes one directory entry. Its objects are appended to the same byte vector
        // in source order, with no count or separator between them.
        PackageRecord out;
        out.groupId = HashText(record.group.c_str());
        out.resourceId = HashText(record.record.c_str());
        for (const ObjectSource& object : record.objects)
        {
            if (!WriteObject(record, object, out.bytes, error))
            {
                return false;
            }
        }
        section.records.push_back(std::move(out));
    }
    // Every property is known now; references are checked against the index of all objects.
    for (const RecordSource& record : m_records)
    {
        uint64_t group = HashText(record.group.c_str());
        for (const ObjectSource& object : record.objects)
        {
            if (object.properties == nullptr)
            {
                continue;
            }
            // Not tested for null, because the first pass has already found a factory for every
            // class name.
            const Factory* factory = FactoryRegistry::Find(HashText(object.className.c_str()));
            OwnedPtr<ReflectedObject> made;
            factory->Create(made, 0);
            const TypeDescriptor& descriptor = made->GetClassDescriptor();
            for (const auto& member : object.properties->members)
            {
                // Not tested for null either: WriteObject has looked up the same key in the same
                // class and would have stopped Build at an unknown one.
                const PropertyDescriptor* property = descriptor.FindProperty(HashText(member.first.c_str()));
                const TypeDescriptor* target = nullptr;
                if (property->GetKind() == PropertyKind::Reference)
                {
                    target = &static_cast<const ReferenceProperty*>(property)->GetTargetDescriptor();
                    // Needed only as an output for CheckReference. The stored bytes already
                    // contain the id, which WriteObject computed from the same text with the same
                    // hash.
                    uint64_t id = 0;
                    std::string problem;
                    if (!CheckReference(index, group, member.second, *target, id, problem))
                    {
                        error = At(object.file, member.second.line, "\"" + member.first + "\": " + problem);
                        return false;
                    }
                }
                else if (property->GetKind() == PropertyKind::List &&
                         static_cast<const ListProperty*>(property)->GetType() ==
                             PropertyType::ObjectReference)
                {
                    target = &static_cast<const ObjectListProperty*>(property)->GetElementDescriptor();
                    for (const SourceNode& element : member.second.elements)
                    {
                        uint64_t id = 0;
                        std::string problem;
                        if (!CheckReference(index, group, element, *target, id, problem))
                        {
                            error = At(object.file, element.line, "\"" + member.first + "\": " + problem);
                            return false;
                        }
                    }
                }
            }
        }
    }
    return true;
}

// Appends one object to out in two stages. First each source key is checked and, for plain values,
// set on a live object. Then the properties are walked in the class's own order and written.
// Nothing is added to out until everything has succeeded, so a failing object leaves no partial
// bytes. References are only hashed here; whether they lead anywhere is checked later in Build.
bool RecordWriter::WriteObject(const RecordSource&, const ObjectSource& object, std::vector<uint8_t>& out,
                               SourceError& error) const
{
    const uint64_t id = HashText(object.name.c_str());
    const Factory* factory = FactoryRegistry::Find(HashText(object.className.c_str()));
    OwnedPtr<ReflectedObject> made;
    // Made with id 0: the writer's objects must not stand in the registry under the real ids.
    factory->Create(made, 0);
    ReflectedObject* target = made.Get();
    const TypeDescriptor& descriptor = target->GetClassDescriptor();

    // The source's keys, checked and set on the object; written below in registration order.
    std::map<const PropertyDescriptor*, StoredProperty> given;
    if (object.properties != nullptr)
    {
        for (const auto& member : object.properties->members)
        {
            const std::string& key = member.first;
            const SourceNode& node = member.second;
            const PropertyDescriptor* property = descriptor.FindProperty(HashText(key.c_str()));
            if (property == nullptr)
            {
                error = At(object.file, node.line,
                           "class \"" + object.className + "\" has no property \"" + key + "\"");
                return false;
            }
            // Keys are compared by the property they lead to, not by their text. Without this
            // check a later value would quietly replace the earlier one.
            if (given.count(property) != 0)
            {
                error = At(object.file, node.line, "property \"" + key + "\" is given twice");
                return false;
            }
            StoredProperty stored{property, &node, {}};
            switch (property->GetKind())
            {
            case PropertyKind::Value:
            {
                auto* value = static_cast<const ValueProperty*>(property);
                PropertyValue converted;
                // A value can fail in two ways, by not fitting the type or by being refused by the
                // property's setter. Both give the same message, which describes the type only.
                if (!ToValue(node, value->GetType(), converted) ||
                    !value->Set(target, converted.Pointer(value->GetType())))
                {
                    error = At(object.file, node.line, "\"" + key + "\" takes " + Describe(value->GetType()));
                    return false;
                }
                break;
            }
            // The live object is not touched: references are written from ids, so no target object
            // has to exist while packing.
            case PropertyKind::Reference:
                if (node.kind == SourceNode::Kind::String)
                {
                    stored.ids.push_back(HashText(node.text.c_str()));
                }
                else if (node.kind == SourceNode::Kind::Null)
                {
                    stored.ids.push_back(0);
                }
                else
                {
                    error = At(object.file, node.line, "\"" + key + "\" takes an object name or null");
                    return false;
                }
                break;
            case PropertyKind::List:
            {
                auto* list = static_cast<const ListProperty*>(property);
                PropertyType type = list->GetType();
                if (node.kind != SourceNode::Kind::Array)
                {
                    error = At(object.file, node.line, "\"" + key + "\" takes an array");
                    return false;
                }
                // Checked before the list is resized and before the count is narrowed to 32 bits.
                if (node.elements.size() > list->GetMaxCount())
                {
                    error = At(object.file, node.line,
                               "\"" + key + "\" holds at most " + std::to_string(list->GetMaxCount()) +
                                   " elements");
                    return false;
                }
                // As with single references, only the ids are collected. The list on the live
                // object is neither resized nor filled, and the break leaves the switch before the
                // code for plain elements.
                if (type == PropertyType::ObjectReference)
                {
                    for (const SourceNode& element : node.elements)
                    {
                        if (element.kind != SourceNode::Kind::String &&
                            element.kind != SourceNode::Kind::Null)
                        {
                            error =
                                At(object.file, element.line, "\"" + key + "\" holds object names or null");
                            return false;
                        }
                        stored.ids.push_back(
                            element.kind == SourceNode::Kind::String ? HashText(element.text.c_str()) : 0);
                    }
                    break;
                }
                // These element types are refused even though ToValue can convert the two colour
                // types; as single values the colours are accepted.
                if (type == PropertyType::NoBinaryForm || type == PropertyType::Colour3 ||
                    type == PropertyType::Colour)
                {
                    error = At(object.file, node.line, "\"" + key + "\" is a list without a stored form");
                    return false;
                }
                // The list gets its final size first, because the loop below sets elements by
                // index.
                list->Resize(target, uint32_t(node.elements.size()));
                for (size_t i = 0; i < node.elements.size(); ++i)
                {
                    PropertyValue converted;
                    if (!ToValue(node.elements[i], type, converted) ||
                        !list->SetElement(target, uint32_t(i), converted.Pointer(type)))
                    {
                        error = At(object.file, node.elements[i].line,
                                   "elements of \"" + key + "\" are " + Describe(type));
                        return false;
                    }
                }
                break;
            }
            }
            // Reached only when the property has passed its checks, so the writing stage below can
            // rely on complete entries.
            given[property] = stored;
        }
    }

    // The stored order is the registration order, ancestors first.
    ByteBuffer values;
    ByteBuffer lists;
    uint32_t valueCount = 0;
    uint32_t listCount = 0;
    OwnedPtr<PropertyIterator> iterator = descriptor.CreatePropertyIterator();
    for (; !iterator->AtEnd(); iterator->Advance())
    {
        const PropertyDescriptor* property = iterator->Current();
        auto found = given.find(property);
        // A property missing from the source takes no bytes and is not counted, so the default of
        // the live object is not stored for it.
        if (found == given.end())
        {
            continue;
        }
        const StoredProperty& stored = found->second;
        switch (property->GetKind())
        {
        case PropertyKind::Value:
            values.AppendUInt64(property->GetName());
            // Read back from the live object and not from the source, so what is stored is what
            // the setter left there.
            WritePropertyValue(target, *static_cast<const ValueProperty*>(property), values);
            ++valueCount;
            break;
        case PropertyKind::Reference:
            values.AppendUInt64(property->GetName());
            // The first stage adds exactly one id for a reference, 0 for null, so the element
            // exists.
            values.AppendUInt64(stored.ids[0]);
            ++valueCount;
            break;
        case PropertyKind::List:
        {
            auto* list = static_cast<const ListProperty*>(property);
            lists.AppendUInt64(property->GetName());
            // The source count matches both places the elements come from: ids has one entry per
            // element for references, and the live list was resized to this number for plain
            // values. An empty array still writes its name and a count of 0.
            uint32_t count = uint32_t(stored.node->elements.size());
            lists.AppendU32(count);
            for (uint32_t i = 0; i < count; ++i)
            {
                if (list->GetType() == PropertyType::ObjectReference)
                {
                    lists.AppendUInt64(stored.ids[i]);
                }
                else
                {
                    WriteArrayElement(target, *list, i, lists);
                }
            }
            ++listCount;
            break;
        }
        }
    }

    // The object is put together in its final order: class hash, object id, value count, values,
    // list count, lists. An object without properties thus consists of the two hashes and two zero
    // counts. For one number and one list of three elements, both counts are 1, and the 3 stands
    // inside the list's own data.
    ByteBuffer header;
    header.AppendUInt64(HashText(object.className.c_str()));
    header.AppendUInt64(id);
    header.AppendU32(valueCount);
    out.insert(out.end(), header.GetData(), header.GetData() + header.GetSize());
    out.insert(out.end(), values.GetData(), values.GetData() + values.GetSize());
    ByteBuffer listHeader;
    listHeader.AppendU32(listCount);
    out.insert(out.end(), listHeader.GetData(), listHeader.GetData() + listHeader.GetSize());
    out.insert(out.end(), lists.GetData(), lists.GetData() + lists.GetSize());
    return true;
}
