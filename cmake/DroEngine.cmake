# Shared build settings of the engine, its tools and its tests.

function(droengine_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
  if(DROENGINE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
    # GCC 12 at -O3 warns of overlapping copies inside std::string that cannot happen
    # (GCC bug 105329); keep it a warning so that Release builds.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-error=restrict)
    endif()
  endif()
endfunction()

if(DROENGINE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
endif()

if(DROENGINE_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=thread)
endif()

# The engine's calls to its own functions bind within the library: nothing outside replaces
# them, so the compiler may inline them and the linker call them directly, not through the
# procedure linkage table. The library is loaded with the program, and its few per-thread
# pools and memos (well under the loader's reserve for libraries opened later) sit at fixed
# offsets from the thread pointer, read without a call.
function(droengine_local_binding target)
  target_compile_options(${target} PRIVATE -fno-semantic-interposition -ftls-model=initial-exec)
endfunction()

# Relative relocations (about 21,000 in the engine, one per pointer in its tables of virtual
# functions and other constant data) packed as bitmaps where the linker and C library can:
# the loader then reads a few kilobytes at start-up instead of half a megabyte.
include(CheckLinkerFlag)
check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" DROENGINE_HAVE_PACKED_RELOCS)
function(droengine_packed_relocations target)
  if(DROENGINE_HAVE_PACKED_RELOCS)
    target_link_options(${target} PRIVATE -Wl,-z,pack-relative-relocs)
  endif()
endfunction()

# One static library for one platform layer: every .cpp of its folder.
function(droengine_platform_library name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/platform ${CMAKE_SOURCE_DIR}/include
    ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC droengine_platform_deps)
  droengine_warnings(${name})
  droengine_local_binding(${name})
endfunction()

if(DROENGINE_FUZZ)
  # Instrument the whole engine so that the fuzzers see its coverage.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
endif()

# Assertions hold in every build but the release ones (tests and CI build RelWithDebInfo).
add_compile_definitions($<$<NOT:$<CONFIG:Release,MinSizeRel>>:DROENGINE_ASSERTIONS=1>)
