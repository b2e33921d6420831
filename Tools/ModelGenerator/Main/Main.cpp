// vellmoor-models: writes the generated models, materials, textures, clips and particle effects as
// packer sources, and the package manifest that names them.
//   vellmoor-models <models.jsonc> <output folder> <manifest> [<effects.jsonc> <look.jsonc>]
// A mistake in the parameters, the effect designs or the look is reported as file:line: what, and
// nothing is written.
#include "ModelGenerator/Effects.h"
#include "ModelGenerator/Generator.h"
#include "ModelGenerator/Look.h"
#include "ModelGenerator/Parameters.h"
#include "Packer/JsonSource.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
// Writes under a temporary name beside the target and then renames it, so a run stopped in the
// middle of writing leaves the target as it was.
bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::error_code code;
    // The result is not checked here: if the folder is missing, opening the file below fails, and
    // rename sets the code afresh.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), code);
    const std::string partial = path + ".partial";
    {
        // The inner block closes the stream, and so flushes it, before the file is renamed.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            return false;
    }
    std::filesystem::rename(partial, path, code);
    return !code;
}
} // namespace

// Returns 2 for a wrong number of arguments, 1 for a mistake in the sources or a failed write, and
// 0 on success.
int main(int argc, char** argv)
{
    if (argc != 4 && argc != 6)
    {
        std::fprintf(stderr,
                     "usage: vellmoor-models <models.jsonc> <output folder> <manifest> [<effects.jsonc> <look.jsonc>]\n");
        return 2;
    }
    SourceNode root;
    SourceError error;
    ModelParameters parameters;
    if (!ReadJsonSource(argv[1], root, error) || !ReadModelParameters(argv[1], root, parameters, error))
    {
        std::fprintf(stderr, "%s\n", error.Describe().c_str());
        return 1;
    }
    EffectDesigns effects;
    WorldLook look;
    // The optional sources are read before anything is generated, so a mistake in them also stops
    // the run with no output.
    if (argc == 6)
    {
        SourceNode designs;
        SourceNode looks;
        if (!ReadJsonSource(argv[4], designs, error) || !ReadEffectDesigns(argv[4], designs, effects, error) ||
            !ReadJsonSource(argv[5], looks, error) || !ReadWorldLook(argv[5], looks, look, error))
        {
            std::fprintf(stderr, "%s\n", error.Describe().c_str());
            return 1;
        }
    }
    GeneratedContent content;
    GenerateContent(parameters, content);
    if (argc == 6)
    {
        GenerateEffects(effects, content);
        GenerateWorldLook(look, content);
    }
    // The folder is joined to file names as plain text and needs its slash; an empty one stays
    // empty, which keeps the paths relative.
    std::string folder = argv[2];
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    // Built only after all the generators have added to content.
    const std::string manifest = WriteManifest(content, folder);
    for (const auto& [path, bytes] : content.files)
    {
        if (!WriteFile(folder + path, bytes))
        {
            std::fprintf(stderr, "%s: cannot be written\n", (folder + path).c_str());
            return 1;
        }
    }
    // Written last, so if a content file fails, the previous manifest stays in place.
    if (!WriteFile(argv[3], manifest))
    {
        std::fprintf(stderr, "%s: cannot be written\n", argv[3]);
        return 1;
    }
    return 0;
}
