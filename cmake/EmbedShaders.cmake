# vellmoor_embed_shaders(<target> <header> FILES <file>...)
#
# Writes <header> (a bare file name) into the target's generated include folder, holding each shader
# source as a string constant, and makes the target depend on it. The constant's name is "k" and the
# file's name in CamelCase with its extension: Tools/Shaders/postfx/bright_pass.frag becomes
# kBrightPassFrag. The header is rewritten whenever one of the files changes.
#
# Run as a script (cmake -P) it does the writing: -DOUTPUT=<path> -DFILES=<file|file...>.

if(CMAKE_SCRIPT_MODE_FILE)
    set(text "// Generated from the shader sources at build time; edit those instead.\n#pragma once\n\n")
    string(REPLACE "|" ";" files "${FILES}")
    foreach(file ${files})
        get_filename_component(name ${file} NAME)
        string(REGEX REPLACE "[^A-Za-z0-9]+" ";" words "${name}")
        set(symbol "k")
        foreach(word ${words})
            string(SUBSTRING ${word} 0 1 first)
            string(SUBSTRING ${word} 1 -1 rest)
            string(TOUPPER ${first} first)
            string(APPEND symbol "${first}${rest}")
        endforeach()
        file(READ ${file} source)
        if(source MATCHES "\\)shader\"")
            message(FATAL_ERROR "${file} holds the closing delimiter of the embedded string")
        endif()
        string(APPEND text "inline constexpr char ${symbol}[] = R\"shader(${source})shader\";\n\n")
    endforeach()
    # Unchanged text leaves the file's time alone, so nothing that includes it rebuilds.
    set(current "")
    if(EXISTS ${OUTPUT})
        file(READ ${OUTPUT} current)
    endif()
    if(NOT current STREQUAL text)
        file(WRITE ${OUTPUT} "${text}")
    endif()
    return()
endif()

set(VELLMOOR_EMBED_SHADERS_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(vellmoor_embed_shaders target header)
    cmake_parse_arguments(ARG "" "" "FILES" ${ARGN})
    if(NOT ARG_FILES)
        message(FATAL_ERROR "vellmoor_embed_shaders(${target} ${header}) needs FILES")
    endif()
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/generated)
    set(output ${folder}/${header})
    set(files "")
    foreach(file ${ARG_FILES})
        get_filename_component(absolute ${file} ABSOLUTE)
        list(APPEND files ${absolute})
    endforeach()
    # A list would be split on the command line; the script splits this one itself.
    string(REPLACE ";" "|" file_list "${files}")
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} "-DFILES=${file_list}" -P ${VELLMOOR_EMBED_SHADERS_SCRIPT}
        DEPENDS ${files} ${VELLMOOR_EMBED_SHADERS_SCRIPT}
        COMMENT "Embedding shaders in ${header}" VERBATIM)
    target_sources(${target} PRIVATE ${output})
    target_include_directories(${target} PRIVATE ${folder})
endfunction()
