# What keeps a cold build short.
#
# Build type CI: what .ci/run builds. Optimised as the shipped program is, so the tests see
# what ships, but at a level and without the debug information that cost most of the
# compile; NDEBUG as in the release types.
# (CMake enters the build type's flags in the cache empty before this runs: an empty entry
# takes the default.)
set(delivery_ci_flags "-O1 -g0 -DNDEBUG")
if(NOT CMAKE_CXX_FLAGS_CI)
  set(CMAKE_CXX_FLAGS_CI "${delivery_ci_flags}" CACHE STRING "Compiler flags of the CI build type" FORCE)
endif()
set(CMAKE_EXE_LINKER_FLAGS_CI "" CACHE STRING "Linker flags of the CI build type")
set(CMAKE_SHARED_LINKER_FLAGS_CI "" CACHE STRING "Linker flags of the CI build type")
set(CMAKE_STATIC_LINKER_FLAGS_CI "" CACHE STRING "Archiver flags of the CI build type")
mark_as_advanced(CMAKE_CXX_FLAGS_CI CMAKE_EXE_LINKER_FLAGS_CI CMAKE_SHARED_LINKER_FLAGS_CI
                 CMAKE_STATIC_LINKER_FLAGS_CI)
# Packages ship release builds (Debian's are mostly of type None).
set(CMAKE_MAP_IMPORTED_CONFIG_CI Release RelWithDebInfo MinSizeRel None "")

# Unity builds (-DCMAKE_UNITY_BUILD=ON, on in CI): every target compiles its files in
# batches of 32, so the ~100k lines of headers a file pulls in are parsed once per batch.
# File-local names must therefore be unique within a target. Parsing those headers is most
# of a batch's time at -O1: with batches of 8 a cold build on two cores took a fifth longer.
set(CMAKE_UNITY_BUILD_BATCH_SIZE 32 CACHE STRING "Files per unity batch")

# lld links several times faster than bfd; used wherever it is installed.
option(DELIVERY_LLD "Link with lld when it is installed" ON)
if(DELIVERY_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld DELIVERY_HAVE_LLD)
  if(DELIVERY_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# In a unity batch GCC takes every file but the batch's own for a header, and warns of a
# class that derives from or holds a type of that file's anonymous namespace: true of
# headers, not of the files a batch includes.
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-subobject-linkage)
endif()
