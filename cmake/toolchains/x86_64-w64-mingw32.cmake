# Cross build for 64-bit Windows with Debian's MinGW-w64 (its POSIX thread model, which
# std::thread needs), tested under Wine:
#   cmake --preset windows && cmake --build --preset windows && ctest --preset windows
# Programs are linked statically, so an .exe needs no DLL beside it.
# scripts/install/windows-deps.sh installs the compiler and Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TRESK_TARGET_TRIPLET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${TRESK_TARGET_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TRESK_TARGET_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TRESK_TARGET_TRIPLET}-windres)

# Libraries and headers of the target only; programs (gzip) of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TRESK_TARGET_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../run-under-wine.sh)
