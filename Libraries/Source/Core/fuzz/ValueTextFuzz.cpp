// Number text and format patterns come from content and configuration files: any text must read
// and render without fault.
#include "Core/Format.h"
#include "Core/ValueText.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    String text(reinterpret_cast<const char*>(data), size, size);
    WideString wide = ToWide(text);

    int i = 0;
    unsigned u = 0;
    long long ll = 0;
    unsigned long long ull = 0;
    float f = 0;
    double d = 0;
    bool b = false;
    char c = 0;
    unsigned char uc = 0;
    short s = 0;
    unsigned short us = 0;
    FromText(text, i);
    FromText(text, u);
    FromText(text, ll);
    FromText(text, ull);
    FromText(text, f);
    FromText(text, d);
    FromText(text, b);
    FromText(text, c);
    FromText(text, uc);
    FromText(text, s);
    FromText(text, us);
    FromText(wide, i);
    FromText(wide, f);

    Format format(text);
    format.Arg("a").Arg(i).Arg(f);
    (void)format.Text();
    return 0;
}
