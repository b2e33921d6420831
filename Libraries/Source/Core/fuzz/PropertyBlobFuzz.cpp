// Feeds arbitrary bytes to the property blob reader over a registered class with every kind of
// entry a blob may hold. A rejected blob must leave the object exactly as it was; an accepted one
// must write back and read again the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Core/ByteBuffer.h"
#include "Core/ByteReader.h"
#include "Core/PropertyBlob.h"
#include "Core/PropertyRegistrar.h"
#include "Core/String.h"
#include "Core/Vector.h"
#include "Core/Vector3.h"

namespace
{
// Checks the blob reader by comparing blobs instead of fields. A record is written out, the input
// is read into it, and it is written out again. After a refusal the two blobs must match; after an
// acceptance the second blob is read into a new record, whose own blob must equal it. Register has
// to run before the first write, and a broken rule ends in abort, which the fuzzer reports.
class FuzzRecord : public ReflectedObject
{
public:
    static TypeDescriptor& Descriptor()
    {
        static TypeDescriptor descriptor(&ReflectedObject::Descriptor(), "fuzz_record");
        return descriptor;
    }
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }

    bool GetFlag() const { return flag; }
    void SetFlag(bool v) { flag = v; }
    int32_t GetCount() const { return count; }
    void SetCount(int32_t v) { count = v; }
    uint32_t GetMask() const { return mask; }
    void SetMask(uint32_t v) { mask = v; }
    float GetRatio() const { return ratio; }
    void SetRatio(float v) { ratio = v; }
    String GetName() const { return name; }
    void SetName(const String& v) { name = v; }
    int8_t GetSmall() const { return small; }
    void SetSmall(int8_t v) { small = v; }
    uint16_t GetMedium() const { return medium; }
    void SetMedium(uint16_t v) { medium = v; }
    Vector3 GetPosition() const { return position; }
    void SetPosition(const Vector3& v) { position = v; }

    bool flag = false;
    // The fields from count to medium start at values other than zero, so a refused read that
    // reset one of them would change the blob.
    int32_t count = 1;
    uint32_t mask = 2;
    float ratio = 0.5f;
    String name = String("start");
    int8_t small = 3;
    uint16_t medium = 4;
    Vector3 position;
    Vector<bool> flags;
    Vector<int32_t> values;
    Vector<float> weights;
    Vector<String> names;
};

void Register()
{
    PropertyRegistrar<FuzzRecord>()
        .Value("flag", &FuzzRecord::GetFlag, &FuzzRecord::SetFlag)
        .Value("count", &FuzzRecord::GetCount, &FuzzRecord::SetCount)
        .Value("mask", &FuzzRecord::GetMask, &FuzzRecord::SetMask)
        .Value("ratio", &FuzzRecord::GetRatio, &FuzzRecord::SetRatio)
        .Value("name", &FuzzRecord::GetName, &FuzzRecord::SetName)
        .Value("small", &FuzzRecord::GetSmall, &FuzzRecord::SetSmall)
        .Value("medium", &FuzzRecord::GetMedium, &FuzzRecord::SetMedium)
        .Value("position", &FuzzRecord::GetPosition, &FuzzRecord::SetPosition)
        .List("flags", &FuzzRecord::flags)
        .List("values", &FuzzRecord::values, 16)
        .List("weights", &FuzzRecord::weights)
        .List("names", &FuzzRecord::names);
}

// Two empty buffers are equal without calling memcmp, which must not be given a null pointer even
// for zero bytes.
bool SameBytes(const ByteBuffer& a, const ByteBuffer& b)
{
    return a.GetSize() == b.GetSize() && (a.GetSize() == 0 || std::memcmp(a.GetData(), b.GetData(), a.GetSize()) == 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static registers once per process, while this function runs once per input.
    static const bool registered = (Register(), true);
    (void)registered;

    FuzzRecord record;
    // One element in the list, so a refused read that cleared or extended it shows up too.
    record.values.PushBack(9);
    ByteBuffer before;
    PropertyBlob::Write(&record, before);

    ByteReader reader(data, size);
    const bool accepted = PropertyBlob::Read(reader, &record);
    ByteBuffer after;
    PropertyBlob::Write(&record, after);
    if (!accepted)
    {
        // A refusal has three marks: unchanged contents, the cursor back at 0 and the reader left
        // failed.
        if (!SameBytes(before, after) || reader.GetCursor() != 0 || !reader.HasFailed())
            std::abort();
        return 0;
    }

    // The copy starts from the defaults with an empty list, so the 9 can reach it only through the
    // blob.
    FuzzRecord copy;
    ByteReader again(after.GetData(), after.GetSize());
    // The whole blob must be used up here, whereas the fuzzer's own input may have bytes left
    // over.
    if (!PropertyBlob::Read(again, &copy) || !again.AtEnd())
        std::abort();
    ByteBuffer third;
    PropertyBlob::Write(&copy, third);
    // Comparing bytes also works for a ratio that is NaN, which would not equal itself as a float.
    if (!SameBytes(after, third))
        std::abort();
    return 0;
}
