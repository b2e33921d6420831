// Values to text and back, in the "C" conventions whatever the process locale.
// 64-bit types (long, long long and their unsigned forms on Linux) read and write plain decimal.
#pragma once

#include "Core/String.h"
#include "Core/WideString.h"

// Each replaces out with the value's text and answers 0. Floats are "%f"; doubles are narrowed to
// float first.
int ToText(bool value, String& out);
int ToText(int value, String& out);
int ToText(unsigned value, String& out);
int ToText(long value, String& out);
int ToText(unsigned long value, String& out);
int ToText(long long value, String& out);
int ToText(unsigned long long value, String& out);
int ToText(float value, String& out);
int ToText(double value, String& out);

int ToText(bool value, WideString& out);
int ToText(int value, WideString& out);
int ToText(unsigned value, WideString& out);
int ToText(long value, WideString& out);
int ToText(unsigned long value, WideString& out);
int ToText(long long value, WideString& out);
int ToText(unsigned long long value, WideString& out);
int ToText(float value, WideString& out);
int ToText(double value, WideString& out);

// Each reads one value from the start of the text (leading blanks skipped, trailing text ignored)
// and answers 0, or 1 when no value was read or it does not fit the type. The 8- and 16-bit forms
// accept decimal, "0x" hexadecimal and leading-zero octal.
int FromText(const String& text, bool& out);
int FromText(const String& text, int& out);
int FromText(const String& text, unsigned& out);
int FromText(const String& text, long& out);
int FromText(const String& text, unsigned long& out);
int FromText(const String& text, long long& out);
int FromText(const String& text, unsigned long long& out);
int FromText(const String& text, float& out);
int FromText(const String& text, double& out);
// The text must hold exactly one character.
int FromText(const String& text, char& out);
int FromText(const String& text, unsigned char& out);
int FromText(const String& text, short& out);
int FromText(const String& text, unsigned short& out);

int FromText(const WideString& text, bool& out);
int FromText(const WideString& text, int& out);
int FromText(const WideString& text, unsigned& out);
int FromText(const WideString& text, long& out);
int FromText(const WideString& text, unsigned long& out);
int FromText(const WideString& text, long long& out);
int FromText(const WideString& text, unsigned long long& out);
int FromText(const WideString& text, float& out);
int FromText(const WideString& text, double& out);
int FromText(const WideString& text, unsigned char& out);
int FromText(const WideString& text, short& out);
int FromText(const WideString& text, unsigned short& out);

// The int reading of FromText over [first, last), without building a String; 0 when it fails.
int ReadIntFromRange(const char* first, const char* last);
