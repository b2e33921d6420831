// Command lines of any bytes for vellmoor-sim's option parser: arguments are split at zero bytes.
#include "MatchRunner/MatchRunner.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The first word stands in for the program name, which the parser skips. Its verdict is ignored,
// since a refused command line is an ordinary outcome here.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> words(1, "vellmoor-sim");
    std::string word;
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0)
        {
            words.push_back(word);
            word.clear();
        }
        else
        {
            word.push_back(static_cast<char>(data[i]));
        }
    }
    words.push_back(word);
    std::vector<const char*> argv;
    for (const std::string& w : words)
    {
        // Pointers are taken only once words is complete, because growing it could move the
        // strings.
        argv.push_back(w.c_str());
    }
    SimOptions options;
    String error;
    ParseSimOptions(static_cast<int>(argv.size()), argv.data(), options, error);
    return 0;
}
