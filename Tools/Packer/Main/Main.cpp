// vellmoor-pack: writes a resource package from its text sources, or dumps a package as text.
#include "Core/FactoryRegistry.h"
#include "Packer/PackageBuild.h"
#include "Packer/PackageDump.h"
#include "Packer/PackageImage.h"
#include "Registrations.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// Returns the exit status, so main can hand it straight back: 2 for a wrong command line, against
// 1 for work that failed and 0 for success.
int Usage()
{
    std::fprintf(stderr, "usage: vellmoor-pack build <manifest.json> <package>\n"
                         "       vellmoor-pack dump <package>\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        return Usage();
    }
    std::string mode = argv[1];
    NameBook names; // before the registrations, so that class and property names are known
    // Goes before names does, in reverse order of declaration. The dump of reflected objects finds
    // their classes through the factories registered here.
    PackerTypes types;

    if (mode == "build" && argc == 4)
    {
        std::vector<uint8_t> image;
        SourceError error;
        if (!BuildPackageFromManifest(argv[2], image, error))
        {
            std::fprintf(stderr, "%s\n", error.Describe().c_str());
            return 1;
        }
        std::string problem;
        // Runs only after the whole build has succeeded, so a fault in a source leaves the file at
        // argv[3] untouched.
        if (!WriteFileAtomically(argv[3], image, problem))
        {
            std::fprintf(stderr, "%s\n", problem.c_str());
            return 1;
        }
        return 0;
    }
    if (mode == "dump" && argc == 3)
    {
        std::ifstream in(argv[2], std::ios::binary);
        if (!in)
        {
            std::fprintf(stderr, "%s: cannot be read\n", argv[2]);
            return 1;
        }
        // The extra parentheses around the first iterator keep this from being parsed as the
        // declaration of a function.
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string error;
        if (!DumpPackage(bytes, names, std::cout, error))
        {
            // The dump is written as it is read, so what was printed before the fault goes out
            // ahead of the error line.
            std::cout.flush();
            std::fprintf(stderr, "%s: %s\n", argv[2], error.c_str());
            return 1;
        }
        return 0;
    }
    return Usage();
}
