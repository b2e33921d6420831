#pragma once

// Value type codes of reflected properties and the family that gives each C++ value type its code.
// The code selects the binary encoding, so these numbers are part of every stored format.

#include <cstdint>
#include <type_traits>

class String;
class Vector3;
class Vector4;
class Quaternion;
class Colour;
class ReflectedObject;
struct FloatPair;

enum class PropertyKind : uint32_t
{
    Value = 0,
    List = 1,
    Reference = 2,
};

enum class PropertyType : uint32_t
{
    Bool = 0,
    Int8 = 1,
    UInt8 = 2,
    Int16 = 3,
    UInt16 = 4,
    UInt32 = 5,
    Int32 = 6,
    Float = 7,
    Double = 8,
    String = 9,
    NoBinaryForm = 10,
    FloatPair = 11,
    Vector3 = 12,
    Vector4 = 13,
    Quaternion = 14,
    Colour3 = 15,
    Colour = 16,
    ResourceId = 17,
    ObjectReference = 18,
};

// Every enumeration is stored as a signed 32-bit integer.
template <class T>
using PropertyStorageOf = std::conditional_t<std::is_enum_v<T>, int32_t, T>;

// One small function per value type gives its code; anything without one has no binary form.
template <class T>
constexpr PropertyType PropertyTypeOf()
{
    using S = std::remove_cv_t<PropertyStorageOf<std::remove_cv_t<T>>>;
    if constexpr (std::is_same_v<S, bool>)
        return PropertyType::Bool;
    else if constexpr (std::is_same_v<S, int8_t>)
        return PropertyType::Int8;
    else if constexpr (std::is_same_v<S, uint8_t>)
        return PropertyType::UInt8;
    else if constexpr (std::is_same_v<S, int16_t>)
        return PropertyType::Int16;
    else if constexpr (std::is_same_v<S, uint16_t>)
        return PropertyType::UInt16;
    else if constexpr (std::is_same_v<S, uint32_t>)
        return PropertyType::UInt32;
    else if constexpr (std::is_same_v<S, int32_t>)
        return PropertyType::Int32;
    else if constexpr (std::is_same_v<S, float>)
        return PropertyType::Float;
    else if constexpr (std::is_same_v<S, double>)
        return PropertyType::Double;
    else if constexpr (std::is_same_v<S, ::String>)
        return PropertyType::String;
    else if constexpr (std::is_same_v<S, ::FloatPair>)
        return PropertyType::FloatPair;
    else if constexpr (std::is_same_v<S, ::Vector3>)
        return PropertyType::Vector3;
    else if constexpr (std::is_same_v<S, ::Vector4>)
        return PropertyType::Vector4;
    else if constexpr (std::is_same_v<S, ::Quaternion>)
        return PropertyType::Quaternion;
    else if constexpr (std::is_same_v<S, ::Colour>)
        return PropertyType::Colour;
    else if constexpr (std::is_same_v<S, uint64_t>)
        return PropertyType::ResourceId;
    else
        return PropertyType::NoBinaryForm;
}

// Whether a value of T may stand behind a property of the given code. A three-float colour shares the
// layout of Vector3, so a Vector3 property may be registered as code 15 ("fog_colour").
template <class T>
constexpr bool PropertyStorageMatches(PropertyType code)
{
    constexpr PropertyType natural = PropertyTypeOf<T>();
    if (natural == PropertyType::NoBinaryForm)
        return false;
    if (code == natural)
        return true;
    return code == PropertyType::Colour3 && natural == PropertyType::Vector3;
}

// The element types whose values a property blob carries.
constexpr bool IsBlobWrittenType(PropertyType type)
{
    return type == PropertyType::Bool || type == PropertyType::UInt32 || type == PropertyType::Int32 ||
           type == PropertyType::Float || type == PropertyType::String;
}
