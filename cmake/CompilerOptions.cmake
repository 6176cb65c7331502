# Warnings and sanitizers live in INTERFACE targets that every module links,
# so one switch changes the whole tree. Every library and every executable
# links quenvaro_options PRIVATE, the one way in: each object is compiled, and
# each program linked, with the same sanitizer, and no module passes options
# on to whoever links it.
add_library(quenvaro_warnings INTERFACE)
target_compile_options(quenvaro_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wnon-virtual-dtor
  -Wold-style-cast -Woverloaded-virtual)
option(QUENVARO_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
if(QUENVARO_WARNINGS_AS_ERRORS)
  target_compile_options(quenvaro_warnings INTERFACE -Werror)
endif()

set(QUENVARO_SANITIZER "" CACHE STRING "Sanitizer build: empty, 'thread' or 'address' (address also enables undefined)")
add_library(quenvaro_sanitizers INTERFACE)
if(QUENVARO_SANITIZER STREQUAL "thread")
  target_compile_options(quenvaro_sanitizers INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(quenvaro_sanitizers INTERFACE -fsanitize=thread)
elseif(QUENVARO_SANITIZER STREQUAL "address")
  target_compile_options(quenvaro_sanitizers INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(quenvaro_sanitizers INTERFACE -fsanitize=address,undefined)
elseif(NOT QUENVARO_SANITIZER STREQUAL "")
  message(FATAL_ERROR "QUENVARO_SANITIZER must be empty, 'thread' or 'address' (thread and address cannot be combined)")
endif()

add_library(quenvaro_options INTERFACE)
target_link_libraries(quenvaro_options INTERFACE quenvaro_warnings quenvaro_sanitizers)

# Coverage instrumentation for libFuzzer targets (clang only); the targets
# themselves add -fsanitize=fuzzer.
option(QUENVARO_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(QUENVARO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QUENVARO_FUZZ needs clang (CXX=clang++)")
  endif()
  target_compile_options(quenvaro_sanitizers INTERFACE -fsanitize=fuzzer-no-link)
endif()

# lld links in a fraction of the time of GNU ld (about 70 programs in a test
# tree); the same flag for gcc and clang, the sanitizers and the package's
# hardening flags.
option(QUENVARO_LLD "Link with lld where the compiler accepts -fuse-ld=lld" ON)
if(QUENVARO_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld QUENVARO_HAVE_LLD)
  if(QUENVARO_HAVE_LLD)
    target_link_options(quenvaro_options INTERFACE -fuse-ld=lld)
  endif()
endif()

# The trees that are not the main test tree build one unit per target.
include(${CMAKE_CURRENT_LIST_DIR}/Unity.cmake)
# Compile commands alike in any clone, for ccache.
include(${CMAKE_CURRENT_LIST_DIR}/Relocatable.cmake)
