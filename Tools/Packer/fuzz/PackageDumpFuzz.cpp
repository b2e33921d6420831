// The dump mode reads package files it is handed: any bytes must give text or a message, never a
// read outside the file.
#include "Core/tests/TestRecord.h"
#include "Packer/PackageDump.h"

#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static NameBook* names = []
    {
        auto* book = new NameBook;
        SerialisableManager::Create();
        TestRecord::Register();
        return book;
    }();
    std::vector<uint8_t> bytes(data, data + size);
    std::ostringstream out;
    std::string error;
    DumpPackage(bytes, *names, out, error);
    return 0;
}
