# The browser build with emscripten (scripts/build-web.sh): the libraries the native build finds on the system come
# from TAXI_WEB_PREFIX, under the same target names, so the engine's own CMake stays as it is.
set(TAXI_WEB_PREFIX "" CACHE PATH "Where scripts/build-web.sh put the browser's libraries")
if(NOT EXISTS "${TAXI_WEB_PREFIX}/lib/libsqlite3.a")
  message(FATAL_ERROR "TAXI_WEB_PREFIX (${TAXI_WEB_PREFIX}) holds no web libraries: build with scripts/build-web.sh")
endif()

# $1: target name; ARGN: library files in the prefix (none: headers only).
function(web_library name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(files)
  foreach(lib ${ARGN})
    list(APPEND files "${TAXI_WEB_PREFIX}/lib/lib${lib}.a")
  endforeach()
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${TAXI_WEB_PREFIX}/include"
                                           INTERFACE_LINK_LIBRARIES "${files}")
endfunction()

web_library(SQLite::SQLite3 sqlite3)
web_library(nlohmann_json::nlohmann_json)
web_library(PkgConfig::BULLET BulletDynamics BulletCollision LinearMath)
set_property(TARGET PkgConfig::BULLET APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES "${TAXI_WEB_PREFIX}/include/bullet")
web_library(PkgConfig::SNDFILE sndfile)
web_library(PkgConfig::TINYGLTF tinygltf stb)
web_library(PkgConfig::STB stb)

# The game throws and catches (the dispatcher's guard). No tail calls: Asyncify, which lets the frame loop wait for
# the browser's animation frame, refuses a module with any. A routine's symmetric transfer to another is then a plain
# call, which costs stack only while routines finish one another without waiting, as nested ones rarely do.
add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)
