// printf-style formatting into a caller's buffer, always in the "C" locale. The Windows forms
// "%I64d" and "%I64u" (and their flag, width and other integer variants) are read as "%lld", "%llu".
#pragma once

#include <cstdarg>
#include <cstddef>

// Writes at most size - 1 characters and a terminating zero; answers the length of the complete
// formatted text (measured by FormatLength when it did not fit), or -1 on a formatting error.
int PrintInto(char* buffer, std::size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int PrintIntoV(char* buffer, std::size_t size, const char* format, va_list arguments);

// The length of output that did not fit in size characters: formats into temporary buffers of
// size * 2, size * 4, ... until it no longer reports truncation.
int FormatLength(std::size_t size, const char* format, va_list arguments);
