// Animation records written byte by byte as a package holds them, for tests of the reader, the player
// and the clip player above it.
#pragma once

#include "Core/ByteReader.h"
#include "Core/HashedName.h"
#include "Core/Quaternion.h"
#include "Core/Vector3.h"
#include "Render/Animation.h"
#include "Render/AnimationManager.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace animation_test
{
// Builds a record in a growing byte vector: the constructor writes a 16-byte header, and the track
// calls append to it and return the record for chaining. The typed calls turn their values into
// bytes and hand them to the general one with matching kinds. Nothing is validated, so a test can
// write a damaged record or change the bytes afterwards. The finished bytes are either handed out
// or read into an animation filed with the manager.
class AnimationRecord
{
public:
    AnimationRecord(uint32_t keyCount, uint32_t keysPerSecond)
    {
        U32(0xA5A5A5A5u);
        U32(keyCount);
        U32(keysPerSecond);
        // The track count, at byte 12 after three 4-byte fields; it goes up with each track added.
        U32(0);
    }

    // A track record with the kinds as given and the value bytes after the 4 leading ones.
    AnimationRecord& Track(const char* node, const char* property, uint32_t valueKind, uint32_t reservedKind,
                           uint32_t interpolation, const std::vector<uint8_t>& keys)
    {
        U64(HashText(node));
        U64(HashText(property));
        U32(valueKind);
        U32(reservedKind);
        U32(interpolation);
        // The count includes the 4 leading bytes: two floats give 4 + 8 = 12.
        U32(static_cast<uint32_t>(4 + keys.size()));
        U32(0x5A5A5A5Au);
        m_bytes.insert(m_bytes.end(), keys.begin(), keys.end());
        uint32_t count = 0;
        // Patches the track count in the header, so that it matches the tracks written at any
        // point in a chain.
        std::memcpy(&count, &m_bytes[12], 4);
        ++count;
        std::memcpy(&m_bytes[12], &count, 4);
        return *this;
    }

    AnimationRecord& Floats(const char* node, const char* property, uint32_t interpolation,
                            std::initializer_list<float> keys)
    {
        return Track(node, property, kAnimationFloat, 0, interpolation, Pack(keys));
    }
    AnimationRecord& Vectors(const char* node, const char* property, std::initializer_list<Vector3> keys)
    {
        std::vector<float> floats;
        for (const Vector3& v : keys)
        {
            floats.insert(floats.end(), {v.x, v.y, v.z});
        }
        return Track(node, property, kAnimationVector3, 0, kInterpolationLinear, Pack(floats));
    }
    // Keys w, x, y, z.
    AnimationRecord& Rotations(const char* node, const char* property, std::initializer_list<Quaternion> keys)
    {
        std::vector<float> floats;
        for (const Quaternion& q : keys)
        {
            floats.insert(floats.end(), {q.w, q.x, q.y, q.z});
        }
        return Track(node, property, kAnimationQuaternion, 0, kInterpolationSpherical, Pack(floats));
    }
    AnimationRecord& Bools(const char* node, const char* property, std::initializer_list<uint8_t> keys)
    {
        return Track(node, property, kAnimationBool, 0, kInterpolationStep, std::vector<uint8_t>(keys));
    }

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    std::vector<uint8_t>& Bytes() { return m_bytes; }

    // Filed under the name in the scope's group of the same name; the animation's entry.
    ResourceHandle File(uint64_t scopeId, const char* name) const
    {
        auto* group = static_cast<AnimationGroup*>(GetAnimationManager()->CreateGroup(scopeId, HashText(name)));
        ResourceHandle handle = group->CreateAnimation(HashText(name));
        ByteReader reader(m_bytes.data(), m_bytes.size());
        // Tests file temporaries, whose bytes die with the statement, so the animation must not
        // depend on m_bytes after this call.
        handle.Get<Animation>()->Read(reader);
        return handle;
    }

private:
    template <typename List> static std::vector<uint8_t> Pack(const List& floats)
    {
        std::vector<uint8_t> bytes(floats.size() * 4);
        size_t at = 0;
        // An empty list never enters the loop, so no element of the empty vector is addressed.
        for (float f : floats)
        {
            std::memcpy(&bytes[at], &f, 4);
            at += 4;
        }
        return bytes;
    }
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
        {
            // Low byte first, whatever the order of the host: 4 becomes 04 00 00 00.
            m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    }
    void U64(uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
        {
            m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    }

    std::vector<uint8_t> m_bytes;
};
} // namespace animation_test
