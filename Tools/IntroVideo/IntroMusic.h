#pragma once
// The intro's music: a source of the sound generator, rendered at the music's loudness and fitted
// to the video's length.

#include "IntroVideo/IntroEncoder.h"

#include <string>

// Reads and renders the theme; false with "file: reason".
bool RenderIntroTheme(const std::string& themePath, const std::string& loudnessPath, double seconds,
                      IntroSound& sound, std::string& error);

// Cuts or pads (with silence) the sound to exactly that many seconds, fading the last fadeSeconds
// out so that a cut cannot click.
void FitIntroSound(IntroSound& sound, double seconds, double fadeSeconds);
