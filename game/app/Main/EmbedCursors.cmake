# Writes the cursor PNGs named by IDS (resource ids) from the folder DIR (<id>.png) into OUTPUT as
# the table kCursorImages.
set(arrays "")
set(rows "")
foreach(id ${IDS})
    file(READ ${DIR}/${id}.png hex HEX)
    string(LENGTH "${hex}" length)
    math(EXPR size "${length} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(APPEND arrays "const unsigned char kCursor${id}[] = {${bytes}};\n")
    string(APPEND rows "    {${id}, kCursor${id}, ${size}},\n")
endforeach()
list(LENGTH IDS count)
file(WRITE ${OUTPUT}
    "// Made by EmbedCursors.cmake from the cursors' PNGs.\n"
    "#include <cstddef>\n"
    "#include <cstdint>\n"
    "struct CursorImage\n{\n    uint32_t id;\n    const unsigned char* png;\n    std::size_t size;\n};\n"
    "namespace\n{\n${arrays}} // namespace\n"
    "extern const CursorImage kCursorImages[];\n"
    "extern const std::size_t kCursorImageCount;\n"
    "const CursorImage kCursorImages[] = {\n${rows}};\n"
    "const std::size_t kCursorImageCount = ${count};\n")
