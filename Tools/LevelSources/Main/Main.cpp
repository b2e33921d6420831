// vellmoor-levels <content folder> <output file>: writes the level, campaign and tutorial
// records as one record source for the package writer.

#include <cstdio>
#include <fstream>
#include <string>

#include "LevelSources/LevelRecordSource.h"

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: vellmoor-levels <content folder> <output file>\n");
        return 2;
    }
    nlohmann::ordered_json source;
    std::string error;
    if (!BuildLevelRecordSource(argv[1], source, error))
    {
        std::fprintf(stderr, "vellmoor-levels: %s\n", error.c_str());
        return 1;
    }
    // Written beside the target and renamed into place, so a failed run leaves no half file.
    const std::string output = argv[2];
    const std::string temporary = output + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << source.dump() << "\n";
        if (!file)
        {
            std::fprintf(stderr, "vellmoor-levels: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0)
    {
        std::fprintf(stderr, "vellmoor-levels: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
