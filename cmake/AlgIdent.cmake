# Writes the identification block's build details: the compiler, the build
# date and the signature, a digest of the module's sources and the date.
#
#   cmake -DSOURCE_ROOT=<tree> -DOUTPUT=<file> -DCOMPILER=<text> -P AlgIdent.cmake
#
# With SOURCE_DATE_EPOCH set the date is that time in UTC (reproducible
# builds). Without it the date is now, but the file is left as it is while
# the sources are unchanged, so that an unchanged module is not rebuilt.
cmake_minimum_required(VERSION 3.25)

foreach(var SOURCE_ROOT OUTPUT COMPILER)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "AlgIdent.cmake: ${var} is not set")
  endif()
endforeach()

set(patterns)
foreach(dir frame include nand bbm ecc)
  list(APPEND patterns ${SOURCE_ROOT}/${dir}/*.cpp ${SOURCE_ROOT}/${dir}/*.h)
endforeach()
file(GLOB_RECURSE sources RELATIVE ${SOURCE_ROOT} ${patterns})
list(SORT sources)
set(listing "")
foreach(src IN LISTS sources)
  file(SHA256 ${SOURCE_ROOT}/${src} digest)
  string(APPEND listing "${src} ${digest}\n")
endforeach()
string(SHA256 sources_digest "${listing}")

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(zone UTC)
else()
  set(zone)
  if(EXISTS ${OUTPUT})
    file(READ ${OUTPUT} previous)
    if(previous MATCHES "sources ${sources_digest}")
      return()
    endif()
  endif()
endif()

string(TIMESTAMP month "%B" ${zone})
string(TIMESTAMP day "%d" ${zone})
string(TIMESTAMP year "%Y" ${zone})
string(TIMESTAMP clock "%H:%M:%S" ${zone})
string(REGEX REPLACE "^0" "" day "${day}")
set(builddate "${month} ${day} ${year} ${clock}")

string(SHA256 signature "${listing}${builddate}\n")
string(SUBSTRING "${signature}" 0 58 signature)
string(TOUPPER "${signature}" signature)

string(REPLACE "\\" "\\\\" compiler_text "${COMPILER}")
string(REPLACE "\"" "\\\"" compiler_text "${compiler_text}")

set(content "// Written by the build; do not edit.\n// sources ${sources_digest}\n")
string(APPEND content "#define ALG_IDENT_COMPILER \"${compiler_text}\"\n")
string(APPEND content "#define ALG_IDENT_BUILDDATE \"${builddate}\"\n")
string(APPEND content "#define ALG_IDENT_SIGNATURE \"${signature}\"\n")

if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} previous)
  if(previous STREQUAL content)
    return()
  endif()
endif()
file(WRITE ${OUTPUT} "${content}")
