// vellmoor-bank: writes a wave bank from WAVE files.
#include "SoundBank/BankBuild.h"

#include <cstdio>
#include <cstring>
#include <fstream>

// Exits with 0 when the bank is in place, 1 when building or writing it fails and 2 on wrong
// usage.
int main(int argc, char** argv)
{
    BankBuildOptions options;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--3d") == 0)
    {
        options.threeD = true;
        ++first;
    }
    // Here first is the output's place in argv, and at least one wave must follow it. For --3d, an
    // output and one wave, argc is 4 and first is 2, so the difference of 2 passes. The option
    // counts only as the first argument.
    if (argc - first < 2)
    {
        std::fprintf(stderr, "usage: vellmoor-bank [--3d] <output bank> <wave file>...\n");
        return 2;
    }
    const std::vector<std::string> inputs(argv + first + 1, argv + argc);
    std::vector<uint8_t> bank;
    std::string error;
    if (!BuildWaveBank(inputs, options, bank, error))
    {
        std::fprintf(stderr, "vellmoor-bank: %s\n", error.c_str());
        return 1;
    }
    // Written beside the target and renamed into place, so a failed run leaves no half bank.
    const std::string output = argv[first];
    const std::string temporary = output + ".tmp";
    {
        // The inner block ends the stream's life, so the file is closed before it is renamed.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bank.data()), static_cast<std::streamsize>(bank.size()));
        if (!out)
        {
            std::fprintf(stderr, "vellmoor-bank: %s cannot be written\n", temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0)
    {
        std::fprintf(stderr, "vellmoor-bank: %s cannot be written\n", output.c_str());
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
