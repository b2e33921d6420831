#include "SoundBank/BankBuild.h"

#include "Audio/WaveBankFormat.h"
#include "SoundBank/WaveFile.h"

#include <fstream>

bool BuildWaveBank(const std::vector<std::string>& inputs, const BankBuildOptions& options,
                   std::vector<uint8_t>& bank, std::string& error)
{
    std::vector<std::vector<uint8_t>> subSounds;
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        std::ifstream file(inputs[i], std::ios::binary);
        // Read in blocks: through a stream iterator, a byte at a time, reading the music took most
        // of a bank's build in the sanitised tree.
        std::vector<uint8_t> bytes;
        char block[1 << 16];
        while (file.read(block, sizeof block), file.gcount() > 0)
        {
            bytes.insert(bytes.end(), block, block + file.gcount());
        }
        if (!file.good() && !file.eof())
        {
            error = inputs[i] + ": cannot be read";
            return false;
        }
        AudioPcm pcm;
        std::string reason;
        if (!ReadWaveFile(bytes.data(), bytes.size(), pcm, reason))
        {
            error = inputs[i] + ": " + reason;
            return false;
        }
        if (options.threeD && pcm.channels != 1)
        {
            error = inputs[i] + ": a 3-D wave must be mono";
            return false;
        }
        // The serial number is the position, so a rebuild writes the same bytes.
        std::vector<uint8_t> encoded = EncodeVorbis(pcm, options.quality, static_cast<int32_t>(i + 1));
        if (encoded.empty())
        {
            error = inputs[i] + ": cannot be encoded";
            return false;
        }
        subSounds.push_back(std::move(encoded));
    }
    bank = WriteWaveBank(subSounds);
    return true;
}
