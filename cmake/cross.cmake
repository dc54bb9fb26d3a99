# Toolchain for a build on another Debian architecture: Debian's cross compiler for the triplet,
# that architecture's own packages unpacked into a sysroot, and qemu-user to run what the build
# made (the tests, under ctest). Set MAGICBATS_CROSS_TRIPLET (s390x-linux-gnu, aarch64-linux-gnu)
# and MAGICBATS_CROSS_SYSROOT, on the command line or in the environment.
foreach(name MAGICBATS_CROSS_TRIPLET MAGICBATS_CROSS_SYSROOT)
  if(NOT ${name} AND DEFINED ENV{${name}})
    set(${name} "$ENV{${name}}")
  endif()
  if(NOT ${name})
    message(FATAL_ERROR "cross.cmake: set ${name}")
  endif()
  # try_compile reads this file again in a project of its own: hand the settings on.
  set(ENV{${name}} "${${name}}")
endforeach()

string(REGEX REPLACE "-.*" "" MAGICBATS_CROSS_CPU "${MAGICBATS_CROSS_TRIPLET}")
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${MAGICBATS_CROSS_CPU})
set(CMAKE_C_COMPILER ${MAGICBATS_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${MAGICBATS_CROSS_TRIPLET}-g++)
set(CMAKE_SYSROOT ${MAGICBATS_CROSS_SYSROOT})
set(CMAKE_LIBRARY_ARCHITECTURE ${MAGICBATS_CROSS_TRIPLET})
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${MAGICBATS_CROSS_CPU}-static -L ${CMAKE_SYSROOT})

# Libraries, headers and packages from the sysroot only; programs (valgrind, qemu) from the host.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the sysroot's .pc files and prefixes their paths with it.
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${CMAKE_SYSROOT})
set(ENV{PKG_CONFIG_LIBDIR}
  "${CMAKE_SYSROOT}/usr/lib/${MAGICBATS_CROSS_TRIPLET}/pkgconfig:${CMAKE_SYSROOT}/usr/share/pkgconfig")
