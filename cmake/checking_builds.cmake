# Builds that check the command rather than ship it: sanitizers, fuzzers and benchmark peers.

option(ORV_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(ORV_FUZZ "Build the libFuzzer targets in fuzz/ (clang only)" OFF)
option(ORV_BENCH "Build the benchmark peers in bench/ with the command's own flags" OFF)

if(ORV_SANITIZE)
  if(WIN32)
    message(FATAL_ERROR "ORV_SANITIZE is for the Linux build")
  endif()
  # Every finding stops the run: a sanitizer report that lets the test go on can pass unseen.
  # Leak checking is on by default with AddressSanitizer on Linux; the scripts set its options.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

if(ORV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ORV_FUZZ needs clang (libFuzzer): configure with CMAKE_CXX_COMPILER=clang++")
  endif()
  # Everything the fuzzers link is instrumented for coverage and checked by the sanitizers; only
  # the fuzz targets themselves link libFuzzer's driver.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
