# Cross-builds for 64-bit Windows with Debian's mingw-w64 compilers. The posix flavour is the
# one with std::thread and std::mutex, which the C++ side needs; the win32 flavour lacks them.
# Libraries and headers are looked for in the Allegro that scripts/build-windows-allegro.sh
# installs, then in mingw-w64's own tree, never in the build machine's /usr.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)

# This file sits in windows/ of the repository; the Allegro prefix is under build/windows.
get_filename_component(MAGICBATS_WINDOWS_ALLEGRO "${CMAKE_CURRENT_LIST_DIR}/../build/windows/allegro"
    ABSOLUTE)
# GoogleTest, built for Windows by scripts/build-windows.sh, beside it.
get_filename_component(MAGICBATS_WINDOWS_GOOGLETEST "${MAGICBATS_WINDOWS_ALLEGRO}/../googletest" ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH "${MAGICBATS_WINDOWS_ALLEGRO}" "${MAGICBATS_WINDOWS_GOOGLETEST}"
    /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Keeps pkg-config from offering the build machine's Linux Allegro.
set(ENV{PKG_CONFIG_LIBDIR} "${MAGICBATS_WINDOWS_ALLEGRO}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Lets the binaries run in a place without the mingw runtime DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
