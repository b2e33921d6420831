# Run by `cmake --install`: writes the lobby service's unit with the installed program's path, into
# lib/systemd/system under the prefix (and DESTDIR). unit_source and unit_bindir come from the caller.
if(IS_ABSOLUTE "${unit_bindir}")
    set(program "${unit_bindir}/vellmoor-lobbyd")
else()
    set(program "${CMAKE_INSTALL_PREFIX}/${unit_bindir}/vellmoor-lobbyd")
endif()
file(READ "${unit_source}" unit)
string(REPLACE "/usr/bin/vellmoor-lobbyd" "${program}" unit "${unit}")
set(folder "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/systemd/system")
message(STATUS "Installing: ${folder}/vellmoor-lobbyd.service")
file(MAKE_DIRECTORY "${folder}")
file(WRITE "${folder}/vellmoor-lobbyd.service" "${unit}")
