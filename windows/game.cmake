# The Windows game's own parts, included by CMakeLists.txt after the game targets: its icon file,
# painted by the native build and packed into an .ico by a small program of ours built for the
# build machine; a resource script with that icon, the version information and the application
# manifest; the windows subsystem, so that no console opens beside the game.
enable_language(RC)

find_program(MAGICBATS_HOST_CXX NAMES c++ g++ REQUIRED)
set(ICON_TOOL ${CMAKE_BINARY_DIR}/host/icon_file)
add_custom_command(OUTPUT ${ICON_TOOL}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
  COMMAND ${MAGICBATS_HOST_CXX} -std=c++20 -O2 -Wall -Wextra -Werror
    -o ${ICON_TOOL} ${PROJECT_SOURCE_DIR}/windows/icon_file.cpp
  DEPENDS ${PROJECT_SOURCE_DIR}/windows/icon_file.cpp
  COMMENT "Building the icon file writer for the build machine")
set(MAGICBATS_ICON_FILE ${CMAKE_BINARY_DIR}/magicbats.ico)
set(ICON_PNGS)
foreach(size ${ICON_SIZES})
  list(APPEND ICON_PNGS ${ICON_DIR}/magicbats-${size}.png)
endforeach()
add_custom_command(OUTPUT ${MAGICBATS_ICON_FILE}
  COMMAND ${ICON_TOOL} ${MAGICBATS_ICON_FILE} ${ICON_PNGS}
  DEPENDS ${ICON_TOOL} ${ICON_PNGS}
  COMMENT "Writing the icon file from the painted icons")
add_custom_target(exe_icon DEPENDS ${MAGICBATS_ICON_FILE})
# The PNGs are the pictures target's: made first, they are never made twice at once.
add_dependencies(exe_icon pictures)

# The licence's copyright line, as the version information's.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE MAGICBATS_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
configure_file(${PROJECT_SOURCE_DIR}/windows/magicbats.rc.in ${CMAKE_BINARY_DIR}/magicbats.rc @ONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/magicbats.rc PROPERTIES
  OBJECT_DEPENDS "${MAGICBATS_ICON_FILE};${PROJECT_SOURCE_DIR}/windows/magicbats.manifest")

foreach(game magicbats magicbats_installed)
  target_sources(${game} PRIVATE ${CMAKE_BINARY_DIR}/magicbats.rc)
  add_dependencies(${game} exe_icon)
  set_target_properties(${game} PROPERTIES WIN32_EXECUTABLE ON)
endforeach()
