#pragma once
// 16-bit PCM WAVE files, the form the sound generators and recordings hand to the bank builder.

#include "Audio/Linux/VorbisCodec.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Reads a RIFF WAVE file of 16-bit PCM, one or two channels, 8 to 192 kHz. Every chunk size is
// checked against the bytes there are. False with a reason otherwise.
bool ReadWaveFile(const uint8_t* bytes, size_t size, AudioPcm& pcm, std::string& error);
