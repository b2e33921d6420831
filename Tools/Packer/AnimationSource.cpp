/*
 * Turns one parsed JSON animation into the bytes of a package record and checks them with the
 * reader from Render/Animation.h. The root object and the key rate are checked first, then a
 * 16-byte header is written and one block per track appended, with the track's codes taken from a
 * fixed table. The key count is known only after the tracks are read, so its header slot is filled
 * in at the end. The first problem stops the work with an error that names a line, and the ids are
 * set only once the finished bytes have passed the reader.
 */
#include "Packer/AnimationSource.h"

#include "Core/ByteReader.h"
#include "Core/HashedName.h"
#include "Packer/RecordBytes.h"
#include "Render/Animation.h"

#include <cstring>
#include <limits>
#include <set>
#include <utility>

namespace
{
// One accepted pairing of type and interpolation as a source spells it, with the codes and the key
// size it is written with. A pairing without a row is refused.
struct TrackKind
{
    const char* type;
    const char* interpolation; // as written; null: the default of the type
    uint32_t valueKind;
    uint32_t interpolationCode;
    size_t width; // numbers per key; 0 for a bool
};

// Each type has one row with a null interpolation, which sets its default, and one row for each
// name it accepts. The error text in BuildAnimationRecord lists these pairings by hand and has to
// follow any change here.
const TrackKind kKinds[] = {
    {"quaternion", nullptr, kAnimationQuaternion, kInterpolationSpherical, 4},
    {"quaternion", "spherical", kAnimationQuaternion, kInterpolationSpherical, 4},
    {"vector3", nullptr, kAnimationVector3, kInterpolationLinear, 3},
    {"vector3", "linear", kAnimationVector3, kInterpolationLinear, 3},
    {"bool", nullptr, kAnimationBool, kInterpolationStep, 0},
    {"bool", "step", kAnimationBool, kInterpolationStep, 0},
    {"float", nullptr, kAnimationFloat, kInterpolationLinear, 1},
    {"float", "linear", kAnimationFloat, kInterpolationLinear, 1},
    {"float", "step", kAnimationFloat, kInterpolationStep, 1},
};

// Returns the matching row, or null. An absent interpolation matches only a null row: "float"
// alone gives the linear code, "float" with "step" the step code, and "vector3" with "step" gives
// null. The caller must have checked that type is present and that both nodes are strings.
const TrackKind* FindKind(const SourceNode* type, const SourceNode* interpolation)
{
    for (const TrackKind& kind : kKinds)
    {
        // The row's name is tested for null before the comparison, because a std::string must not
        // be compared with a null pointer.
        const bool interpolationMatches = interpolation == nullptr ? kind.interpolation == nullptr
                                                                   : kind.interpolation != nullptr &&
                                                                         interpolation->text == kind.interpolation;
        if (type->text == kind.type && interpolationMatches)
        {
            return &kind;
        }
    }
    return nullptr;
}
} // namespace

bool BuildAnimationRecord(const std::string& file, const SourceNode& root, PackageRecord& record, SourceError& error)
{
    // Find searches the members, and a node that is no object has none, so these lookups may run
    // before the kind of root is checked.
    const SourceNode* group = root.Find("group");
    const SourceNode* name = root.Find("name");
    const SourceNode* rate = root.Find("keys_per_second");
    const SourceNode* tracks = root.Find("tracks");
    if (root.kind != SourceNode::Kind::Object || name == nullptr || name->kind != SourceNode::Kind::String ||
        name->text.empty() || (group != nullptr && group->kind != SourceNode::Kind::String) || rate == nullptr ||
        tracks == nullptr || tracks->kind != SourceNode::Kind::Array)
    {
        error = SourceError{file, root.line,
                            "an animation is {\"name\", \"group\"?, \"keys_per_second\", \"tracks\": [...]}"};
        return false;
    }
    // The parser delivers a plain 30 as Unsigned and a negative number as Integer, so both kinds
    // are tested. A rate written as 30.0 arrives as Float and is refused.
    const bool rateIsNumber = (rate->kind == SourceNode::Kind::Integer && rate->integerValue > 0 &&
                               rate->integerValue <= 0xFFFFFFFFll) ||
                              (rate->kind == SourceNode::Kind::Unsigned && rate->unsignedValue > 0 &&
                               rate->unsignedValue <= 0xFFFFFFFFull);
    if (!rateIsNumber)
    {
        error = SourceError{file, rate->line, "\"keys_per_second\" is a whole number above 0"};
        return false;
    }
    const uint32_t keysPerSecond =
        uint32_t(rate->kind == SourceNode::Kind::Integer ? uint64_t(rate->integerValue) : rate->unsignedValue);

    // The record is built in place. After a failure it may hold only part of the bytes, so the
    // caller has to go by the return value.
    std::vector<uint8_t>& b = record.bytes;
    b.clear();
    PutU32(b, 0);
    PutU32(b, 0); // key count, once known
    PutU32(b, keysPerSecond);
    PutU32(b, uint32_t(tracks->elements.size()));
    size_t keyCount = 0;
    std::set<std::pair<std::string, std::string>> seen;
    for (const SourceNode& track : tracks->elements)
    {
        const SourceNode* node = track.Find("node");
        const SourceNode* property = track.Find("property");
        const SourceNode* type = track.Find("type");
        const SourceNode* interpolation = track.Find("interpolation");
        const SourceNode* keys = track.Find("keys");
        if (track.kind != SourceNode::Kind::Object || node == nullptr || node->kind != SourceNode::Kind::String ||
            property == nullptr || property->kind != SourceNode::Kind::String || type == nullptr ||
            type->kind != SourceNode::Kind::String ||
            (interpolation != nullptr && interpolation->kind != SourceNode::Kind::String) || keys == nullptr ||
            keys->kind != SourceNode::Kind::Array)
        {
            error = SourceError{file, track.line,
                                "a track is {\"node\", \"property\", \"type\", \"interpolation\"?, \"keys\": [...]}"};
            return false;
        }
        const TrackKind* kind = FindKind(type, interpolation);
        if (kind == nullptr)
        {
            error = SourceError{file, track.line,
                                "a track is a quaternion (spherical), a vector3 (linear), a bool (step) or a float "
                                "(linear or step)"};
            return false;
        }
        // insert reports false when the pair is already there. The same property on another node
        // is a different pair and passes.
        if (!seen.insert({node->text, property->text}).second)
        {
            error = SourceError{file, track.line, "node \"" + node->text + "\" has two tracks of \"" +
                                                      property->text + "\""};
            return false;
        }
        // The first track sets the count and the later ones must match it: after a track with 30
        // keys, one with 29 is refused.
        if (keys->elements.empty() || (keyCount != 0 && keys->elements.size() != keyCount))
        {
            error = SourceError{file, keys->line,
                                keyCount == 0 ? std::string("a track has at least one key")
                                              : "every track has " + std::to_string(keyCount) + " keys"};
            return false;
        }
        keyCount = keys->elements.size();

        // The values are collected apart because their size in bytes is written ahead of them.
        std::vector<uint8_t> values;
        // This leading word counts towards the size: a bool track with 5 keys gives 4 + 5 = 9
        // bytes.
        PutU32(values, 0);
        for (const SourceNode& key : keys->elements)
        {
            if (kind->width == 0)
            {
                if (key.kind != SourceNode::Kind::Bool)
                {
                    error = SourceError{file, key.line, "a bool key is true or false"};
                    return false;
                }
                values.push_back(key.boolValue ? 1 : 0);
                continue;
            }
            // A float key is the bare number, not an array of one. Wider kinds must have exactly
            // width elements, which keeps key.elements[i] in range below.
            const bool single = kind->width == 1;
            if (!single && (key.kind != SourceNode::Kind::Array || key.elements.size() != kind->width))
            {
                error = SourceError{file, key.line,
                                    std::string("a ") + kind->type + " key is " + std::to_string(kind->width) +
                                        " numbers"};
                return false;
            }
            for (size_t i = 0; i < kind->width; ++i)
            {
                float value = 0.0f;
                if (!ReadFloat(single ? key : key.elements[i], value))
                {
                    error = SourceError{file, key.line, "a key value is a number within float range"};
                    return false;
                }
                PutFloat(values, value);
            }
        }
        // Names go into the record only as hashes. The order of these fields must stay in step
        // with what Animation::Read expects.
        PutU64(b, HashText(node->text.c_str()));
        PutU64(b, HashText(property->text.c_str()));
        PutU32(b, kind->valueKind);
        PutU32(b, 0);
        PutU32(b, kind->interpolationCode);
        PutU32(b, uint32_t(values.size()));
        b.insert(b.end(), values.begin(), values.end());
    }
    // A track without keys has already failed inside the loop, so zero here means that "tracks" is
    // empty.
    if (keyCount == 0)
    {
        error = SourceError{file, tracks->line, "an animation has at least one track"};
        return false;
    }
    const uint32_t count = uint32_t(keyCount);
    // Offset 4 is the second header word. It has to be filled in before the reader below sees the
    // record.
    std::memcpy(b.data() + 4, &count, 4);

    // The game's own reader has the last word.
    CreateAnimationTrackTypeRegistry();
    Animation check(0);
    ByteReader reader(b.data(), b.size());
    // Read returns null when it accepts the record and otherwise the text of the problem, which is
    // reported at the line of the root.
    if (const char* problem = check.Read(reader))
    {
        error = SourceError{file, root.line, problem};
        return false;
    }
    record.resourceId = HashText(name->text.c_str());
    record.groupId = group != nullptr && !group->text.empty() ? HashText(group->text.c_str()) : 0;
    return true;
}
