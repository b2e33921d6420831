// The model parameters, the name table, the effect designs and the look are the generator's
// outside input.
#include "ModelGenerator/Effects.h"
#include "ModelGenerator/Look.h"
#include "ModelGenerator/NameTable.h"
#include "ModelGenerator/Parameters.h"
#include "Packer/JsonSource.h"

#include <string>
#include <vector>

// Parses one fuzzer input as JSON and runs the four readers in turn over the same tree, so a
// single input can reach them all.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The explicit size keeps zero bytes inside the input; the data need not end in one.
    const std::string text(reinterpret_cast<const char*>(data), size);
    SourceNode root;
    SourceError error;
    if (!ParseJsonSource("fuzz.jsonc", text, root, error))
        return 0;
    // The result is ignored: a tree refused here still goes on to the later readers.
    ModelParameters parameters;
    ReadModelParameters("fuzz.jsonc", root, parameters, error);
    std::vector<NameEntry> entries;
    ReadNameTable("fuzz.jsonc", root, entries, error);
    EffectDesigns designs;
    // Designs are listed only after a successful read, never half-filled.
    if (ReadEffectDesigns("fuzz.jsonc", root, designs, error))
        ListEffects(designs);
    WorldLook look;
    ReadWorldLook("fuzz.jsonc", root, look, error);
    return 0;
}
