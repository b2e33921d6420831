# Every clip and frame label the code reaches in a movie is in the listing the movie build wrote:
# NAMES is the listing, REQUIRED the lines it must hold (a list).
if(NOT EXISTS "${NAMES}")
    message(FATAL_ERROR "no movie listing at ${NAMES}")
endif()
file(STRINGS "${NAMES}" lines)
foreach(needed IN LISTS REQUIRED)
    list(FIND lines "${needed}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${NAMES} lacks \"${needed}\"")
    endif()
endforeach()
