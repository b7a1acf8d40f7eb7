# Cross build for 64-bit ARM Linux with Debian's cross compiler (g++-aarch64-linux-gnu), tested
# under qemu's user-mode emulator:
#   cmake --preset aarch64 && cmake --build --preset aarch64 && ctest --preset aarch64
# scripts/install/cross-deps.sh installs the compiler, the emulator and what the tests preload.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TRESK_TARGET_TRIPLET aarch64-linux-gnu)

set(CMAKE_C_COMPILER ${TRESK_TARGET_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TRESK_TARGET_TRIPLET}-g++)

# Libraries of the target only; programs (gzip, dpkg-shlibdeps) of the build machine. Headers
# and package files also of the build machine, for the header-only packages (CLI11,
# nlohmann-json): Debian's cross compiler reads /usr/include after its own tree, as multiarch
# does, and libraries are never taken from there.
set(CMAKE_FIND_ROOT_PATH /usr/${TRESK_TARGET_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_CURRENT_LIST_DIR}/../run-under-qemu.sh aarch64 ${TRESK_TARGET_TRIPLET})

# SQLite for ARM (the report mode's query database): Debian has none in the cross compiler's
# tree, so scripts/install/cross-deps.sh puts its header and static library here.
set(TRESK_ARM_SQLITE /usr/local/lib/${TRESK_TARGET_TRIPLET}/sqlite3)
if(EXISTS ${TRESK_ARM_SQLITE}/libsqlite3.a)
  set(SQLite3_INCLUDE_DIR ${TRESK_ARM_SQLITE} CACHE PATH "SQLite's header for ARM")
  set(SQLite3_LIBRARY ${TRESK_ARM_SQLITE}/libsqlite3.a CACHE FILEPATH "SQLite for ARM, static")
endif()
