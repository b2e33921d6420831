# Shader sources carried in the program: vellmoor_embed_shaders(<header> <files...>) makes a header
# with one string constant a file, named k<Stem><Extension> (Depth.vert gives kDepthVert), rebuilt
# whenever a source changes. Run as a script (-P) it writes the header.

if(CMAKE_SCRIPT_MODE_FILE)
    set(text "// Generated from the shader sources at build time; edit those instead.\n#pragma once\n\n")
    string(REPLACE "|" ";" files "${EMBED_FILES}")
    foreach(file IN LISTS files)
        get_filename_component(stem ${file} NAME_WE)
        get_filename_component(extension ${file} LAST_EXT)
        string(SUBSTRING "${extension}" 1 -1 extension)
        string(SUBSTRING "${extension}" 0 1 first)
        string(TOUPPER "${first}" first)
        string(SUBSTRING "${extension}" 1 -1 rest)
        file(READ ${file} source)
        string(APPEND text "inline constexpr const char k${stem}${first}${rest}[] = R\"glsl(${source})glsl\";\n\n")
    endforeach()
    file(WRITE ${EMBED_HEADER}.new "${text}")
    file(COPY_FILE ${EMBED_HEADER}.new ${EMBED_HEADER} ONLY_IF_DIFFERENT)
    file(REMOVE ${EMBED_HEADER}.new)
    return()
endif()

set(VELLMOOR_EMBED_SHADERS_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(vellmoor_embed_shaders header)
    set(files ${ARGN})
    string(REPLACE ";" "|" joined "${files}")
    add_custom_command(OUTPUT ${header}
        COMMAND ${CMAKE_COMMAND} -DEMBED_HEADER=${header} "-DEMBED_FILES=${joined}" -P ${VELLMOOR_EMBED_SHADERS_SCRIPT}
        DEPENDS ${files} ${VELLMOOR_EMBED_SHADERS_SCRIPT} VERBATIM)
endfunction()
