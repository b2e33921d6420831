// The image library's PNG, JPEG and TGA decoder, compiled into this library (StbImage.cpp) with its
// functions private to that file; only TextureImage.cpp calls these. They take the bytes as they
// are: the checks of what a file must hold are TextureImage.cpp's.
#pragma once

#include <cstdint>

bool StbImageInfo(const uint8_t* data, int size, int& width, int& height, int& channels);
// Texels in `wanted` channels (1 to 4), row by row; null when the library refuses the bytes.
uint8_t* StbImageLoad(const uint8_t* data, int size, int& width, int& height, int& channels, int wanted);
void StbImageFree(uint8_t* pixels);
