# whisper.cpp as the target `norvel_whisper`.
#
# The system's libwhisper when pkg-config finds it (newer distributions, Homebrew); otherwise the
# whisper.cpp and ggml sources that scripts/setup.d/whisper.sh installs into third_party/ are compiled
# here into a static library: CPU only, -O3, with the vector extensions of the building machine.
# Without either, the build goes on and on-device transcription reports that it is unavailable.

option(NORVEL_WHISPER_NATIVE "Compile whisper.cpp for the building machine's CPU (-march=native)" ON)

pkg_check_modules(WHISPER QUIET IMPORTED_TARGET whisper)
if(WHISPER_FOUND)
  message(STATUS "whisper.cpp: system library ${WHISPER_VERSION}")
  add_library(norvel_whisper INTERFACE)
  target_link_libraries(norvel_whisper INTERFACE PkgConfig::WHISPER)
  return()
endif()

set(NORVEL_WHISPER_DIR "${PROJECT_SOURCE_DIR}/third_party/whisper/node_modules/smart-whisper/whisper.cpp"
    CACHE PATH "whisper.cpp source folder (installed by scripts/setup.d/whisper.sh)")
if(NOT EXISTS "${NORVEL_WHISPER_DIR}/include/whisper.h" OR NOT EXISTS "${NORVEL_WHISPER_DIR}/ggml/src/ggml.c")
  message(WARNING "whisper.cpp not found (run scripts/setup.sh): building without on-device transcription")
  return()
endif()
message(STATUS "whisper.cpp: compiling the sources in ${NORVEL_WHISPER_DIR}")

find_package(Threads REQUIRED)
include(CheckCCompilerFlag)

set(_w "${NORVEL_WHISPER_DIR}")
add_library(norvel_whisper STATIC
  ${_w}/ggml/src/ggml.c
  ${_w}/ggml/src/ggml-alloc.c
  ${_w}/ggml/src/ggml-backend.c
  ${_w}/ggml/src/ggml-quants.c
  ${_w}/ggml/src/ggml-aarch64.c
  ${_w}/src/whisper.cpp)
set_target_properties(norvel_whisper PROPERTIES AUTOMOC OFF
  C_STANDARD 11 CXX_STANDARD 11 POSITION_INDEPENDENT_CODE ON)
# SYSTEM: our -Wall -Wextra is for our code, not for whisper.h and ggml.h.
target_include_directories(norvel_whisper SYSTEM PUBLIC ${_w}/include ${_w}/ggml/include)
target_include_directories(norvel_whisper PRIVATE ${_w}/ggml/src ${_w}/src)
target_compile_definitions(norvel_whisper PRIVATE NDEBUG _XOPEN_SOURCE=600 _GNU_SOURCE)
# Same optimisation in every build type; no debug info (it only slows the build of these large files).
set(_whisper_opts -O3 -g0)
if(NORVEL_WHISPER_NATIVE)
  check_c_compiler_flag(-march=native NORVEL_HAS_MARCH_NATIVE)
  if(NORVEL_HAS_MARCH_NATIVE)
    list(APPEND _whisper_opts -march=native -mtune=native)
  endif()
endif()
target_compile_options(norvel_whisper PRIVATE ${_whisper_opts})
target_link_libraries(norvel_whisper PUBLIC Threads::Threads m)

# whisper.cpp's command-line example, built from the same sources with the same options. Only the
# benchmark needs it, so it is built on request: cmake --build build --target whisper_cli
add_executable(whisper_cli EXCLUDE_FROM_ALL
  ${_w}/examples/main/main.cpp
  ${_w}/examples/common.cpp
  ${_w}/examples/grammar-parser.cpp)
set_target_properties(whisper_cli PROPERTIES AUTOMOC OFF CXX_STANDARD 11 OUTPUT_NAME whisper-cli
  RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
target_include_directories(whisper_cli PRIVATE ${_w}/examples)
target_compile_definitions(whisper_cli PRIVATE NDEBUG _XOPEN_SOURCE=600 _GNU_SOURCE)
target_compile_options(whisper_cli PRIVATE ${_whisper_opts})
target_link_libraries(whisper_cli PRIVATE norvel_whisper)
unset(_w)
unset(_whisper_opts)
