# Cross toolchain: 64-bit Windows binaries with Debian's mingw-w64
# (g++-mingw-w64-x86-64, posix thread model), run under Wine for tests.
#
#   cmake --preset windows    (see CMakePresets.json)

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_vantrel_triple x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${_vantrel_triple}-gcc-posix ${_vantrel_triple}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${_vantrel_triple}-g++-posix ${_vantrel_triple}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${_vantrel_triple}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${_vantrel_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows programs built here run under Wine (tests and build-time tools).
# The 64-bit loader directly: no complaint about a missing 32-bit Wine.
find_program(VANTREL_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(VANTREL_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VANTREL_WINE})
endif()
