# Writes the PNG named by INPUT into OUTPUT as the bytes of kWindowIconPng.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" length)
math(EXPR size "${length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT}
    "// Made by EmbedIcon.cmake from the window icon's PNG.\n"
    "#include <cstddef>\n"
    "extern const unsigned char kWindowIconPng[];\n"
    "extern const std::size_t kWindowIconPngSize;\n"
    "const unsigned char kWindowIconPng[] = {${bytes}};\n"
    "const std::size_t kWindowIconPngSize = ${size};\n")
