# Cross toolchain: 32-bit Windows (i686) with the posix thread model of mingw-w64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(DL_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER   ${DL_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DL_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER  ${DL_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${DL_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Test executables run under Wine, through scripts/wine-run, which lets a
# lane of scripts/test choose another prefix or code page.
find_program(DL_WINE wine)
if(DL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
endif()
