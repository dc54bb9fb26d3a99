# The browser game's own parts, included by CMakeLists.txt after the game targets: how the game is
# linked for a page, its pictures packed beside it, and the page around it (src/platform/web/page),
# written next to magicbats.js so the build folder is itself a site a static server can serve.
#
# The game's loops sleep between frames: ASYNCIFY turns each sleep into a return to the browser,
# for the calls that lead to emscripten_sleep (and the invoke_ wrappers of C++ exceptions); no
# sleep goes through a call by pointer, so those calls are left as they are. No eval, for a
# strict Content-Security-Policy. -Oz at the link: binaryen's passes for size over the -O3 code
# (740 KB of .wasm against 796 KB). runtime_shortcuts.js: the
# file system's paths and short strings without needless work.
set(MAGICBATS_WEB_SHORTCUTS ${PROJECT_SOURCE_DIR}/src/platform/web/runtime_shortcuts.js)
set(MAGICBATS_WEB_LINK_OPTIONS
  -Oz -sASYNCIFY -sASYNCIFY_IMPORTS=["invoke_*","emscripten_sleep"] -sASYNCIFY_IGNORE_INDIRECT=1
  -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1 -sDYNAMIC_EXECUTION=0 -sENVIRONMENT=web
  -sEXPORTED_RUNTIME_METHODS=[] --preload-file ${PICTURE_DIR}@/Data
  --post-js ${MAGICBATS_WEB_SHORTCUTS})
# For bench/web_profile.py: the functions keep their names in the .wasm and the .js.
option(MAGICBATS_WEB_PROFILING "Keep function names in the web build, for profiles" OFF)
if(MAGICBATS_WEB_PROFILING)
  list(APPEND MAGICBATS_WEB_LINK_OPTIONS --profiling-funcs)
endif()
foreach(game magicbats magicbats_installed)
  target_link_options(${game} PRIVATE ${MAGICBATS_WEB_LINK_OPTIONS})
  set_property(TARGET ${game} APPEND PROPERTY LINK_DEPENDS ${PICTURE_FILES} ${MAGICBATS_WEB_SHORTCUTS})
endforeach()

# The rows' comparison and the put's copy made opaque in 128-bit SIMD, which every current
# browser runs.
set_source_files_properties(${PROJECT_SOURCE_DIR}/src/platform/web/compare.cpp
  ${PROJECT_SOURCE_DIR}/src/platform/web/allegro_graphics.cpp
  PROPERTIES COMPILE_OPTIONS -msimd128)

set(WEB_PAGE_DIR ${PROJECT_SOURCE_DIR}/src/platform/web/page)
set(MAGICBATS_DESCRIPTION ${PROJECT_DESCRIPTION})
foreach(file index.html sw.js)
  configure_file(${WEB_PAGE_DIR}/${file} ${CMAKE_BINARY_DIR}/${file} @ONLY)
endforeach()
foreach(file page.js page.css)
  configure_file(${WEB_PAGE_DIR}/${file} ${CMAKE_BINARY_DIR}/${file} COPYONLY)
endforeach()
