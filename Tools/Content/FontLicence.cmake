# The font movie's licence is in the data folder beside it and is the faces' own: the Open Font
# Licence with its copyright line.
if(NOT EXISTS "${LICENCE}")
    message(FATAL_ERROR "no font licence at ${LICENCE}")
endif()
file(READ "${LICENCE}" text)
foreach(needed "License: OFL-1.1" "Copyright:" "Open Font License")
    string(FIND "${text}" "${needed}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${LICENCE} does not hold \"${needed}\"")
    endif()
endforeach()
