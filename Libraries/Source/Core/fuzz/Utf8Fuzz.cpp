// UTF-8 names from peers and profiles: any bytes must convert without fault, and converting back
// and forth again must be stable.
#include "Core/WideString.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* first = reinterpret_cast<const char*>(data);
    WideString wide = Utf8ToWide(first, first + size);
    String utf8 = WideToUtf8(wide);
    WideString again = Utf8ToWide(utf8);
    if (CompareWideText(wide.Text(), again.Text()) != 0 && std::memchr(data, 0, size) == nullptr)
    {
        std::abort();
    }
    String narrow = ToNarrow(wide);
    (void)ToWide(narrow);
    return 0;
}
