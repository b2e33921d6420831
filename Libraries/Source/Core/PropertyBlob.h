#pragma once

// The binary image of one reflected object's properties, as game commands travel between peers and
// as save files hold records:
//   u32 n, n x {u64 name hash, value}                 single values, full property order
//   u32 m, m x {u64 name hash, u32 count, elements}   lists of bool, 32-bit integers, floats, Strings
// Full property order is the root-most ancestor's properties first, each class's in registration
// order. References are not part of a blob.

class ByteBuffer;
class ByteReader;
class ReflectedObject;
class TypeDescriptor;

class PropertyBlob
{
public:
    // Appends the object's blob to the buffer (which may already hold other data).
    static void Write(const ReflectedObject* object, ByteBuffer& buffer);

    // Reads a blob at the reader's cursor into an existing object and leaves the cursor after it.
    // The whole blob is checked before anything is handed to the object: a blob that runs past the
    // data, names a property the class does not have, names a property of the wrong kind, carries a
    // malformed value or a list longer than the list allows is rejected. A rejected blob leaves the
    // object unchanged, the cursor where the blob began, and the reader failed.
    static bool Read(ByteReader& reader, ReflectedObject* object);

    // Whether a blob at the reader's cursor would be accepted for an object of the class; the reader
    // is not moved.
    static bool IsValid(const ByteReader& reader, const TypeDescriptor& descriptor);
};
