# The build's rooms. The load module (frame/, include/, nand/, bbm/, ecc/,
# platform/) and the simulated programmer (sim/) are compiled against
# include roots of their own, so that a header of the other room cannot be
# included by mistake: the include fails to compile.
#
#   module: frame, include, nand, bbm, ecc, platform
#   sim:    sim, include, platform, and of frame/ only the load module's
#           entry and the frame headers include/ is written against
#
# Everything else (tests, tools, benchmarks, fuzz targets) sees the whole
# source tree.
set(NANDALG_ROOMS_DIR ${CMAKE_BINARY_DIR}/rooms)

# nandalg_room(NAME DIRS d... FILES f...): a folder of links to the given
# source folders and files, kept at their paths below the source root.
function(nandalg_room name)
  cmake_parse_arguments(R "" "" "DIRS;FILES" ${ARGN})
  set(root ${NANDALG_ROOMS_DIR}/${name})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  foreach(dir IN LISTS R_DIRS)
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${dir} ${root}/${dir} SYMBOLIC)
  endforeach()
  foreach(f IN LISTS R_FILES)
    get_filename_component(sub ${f} DIRECTORY)
    file(MAKE_DIRECTORY ${root}/${sub})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${f} ${root}/${f} SYMBOLIC)
  endforeach()
endfunction()

# nandalg_in_room(TARGET ROOM): TARGET's own sources see only ROOM. Nothing
# is passed on to the targets that link TARGET: each names its own root.
function(nandalg_in_room target room)
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  target_include_directories(${target} PRIVATE ${NANDALG_ROOMS_DIR}/${room})
endfunction()

# nandalg_sees_all(TARGET): tests, tools and benchmarks see the whole tree.
function(nandalg_sees_all target)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

# nandalg_library(NAME ROOM DIR...): a static library of every .cpp directly
# in the given directories (not their subdirectories), compiled in ROOM. A
# directory with no sources yet gives an interface library, so the tree
# builds at every stage.
function(nandalg_library name room)
  set(srcs)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND srcs ${found})
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    nandalg_in_room(${name} ${room})
  else()
    add_library(${name} INTERFACE)
  endif()
endfunction()

# nandalg_sources_in(OUT DIR): every .cpp directly in DIR.
function(nandalg_sources_in out dir)
  file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# nandalg_link(NAME DEP...): link dependencies whatever kind of library NAME is.
function(nandalg_link name)
  get_target_property(kind ${name} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${name} INTERFACE ${ARGN})
  else()
    target_link_libraries(${name} PUBLIC ${ARGN})
  endif()
endfunction()
