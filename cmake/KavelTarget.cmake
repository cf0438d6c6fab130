# Flags shared by every target of our own (not by third-party code such as JUCE).
function(kavel_target_flags target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  # Libraries the tests spend most of their time in may be optimised in a
  # build that is not (tools/test.sh names them).
  if(target IN_LIST KAVEL_OPTIMISED_TARGETS)
    target_compile_options(${target} PRIVATE -O1)
  endif()
  if(KAVEL_UNITY_BUILD)
    set(_batch_size ${KAVEL_UNITY_BATCH_SIZE})
    if(target STREQUAL "KavelSDK" AND KAVEL_SDK_UNITY_BATCH_SIZE)
      set(_batch_size ${KAVEL_SDK_UNITY_BATCH_SIZE})
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${_batch_size})
    if(KAVEL_UNITY_BATCH_MEMORY_MIB GREATER 0)
      set_target_properties(${target} PROPERTIES JOB_POOL_COMPILE kavel_batches)
    endif()
    if(KAVEL_UNITY_REVERSED)
      get_target_property(_sources ${target} SOURCES)
      list(REVERSE _sources)
      set_property(TARGET ${target} PROPERTY SOURCES ${_sources})
    endif()
  endif()
  set(_sanitize "${KAVEL_SANITIZE}")
  if(KAVEL_BUILD_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # The fuzz build instruments our code for libFuzzer's coverage, and checks
    # it with AddressSanitizer and UndefinedBehaviorSanitizer unless told otherwise.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    if(NOT _sanitize)
      set(_sanitize address,undefined)
    endif()
  endif()
  if(_sanitize)
    target_compile_options(${target} PRIVATE -fsanitize=${_sanitize} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      target_compile_options(${target} PRIVATE "-fsanitize-ignorelist=${PROJECT_SOURCE_DIR}/tools/sanitizer-ignorelist.txt")
    endif()
    target_link_options(${target} PRIVATE -fsanitize=${_sanitize})
  endif()
endfunction()

# The framework's core header, precompiled: nearly every unit of ours includes it
# through the object library's headers. The libraries share one precompiled
# header among those compiled with the same optimisation (a header precompiled
# at one level does not fit units compiled at another): the first of them to be
# defined precompiles it. A program's units are compiled as position-independent
# executables, which the libraries' header does not fit, so a program with
# enough units to pay for it gets its own.
function(kavel_precompile_juce target)
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "EXECUTABLE")
    target_precompile_headers(${target} PRIVATE <juce_core/juce_core.h>)
    return()
  endif()
  set(_level plain)
  if(target IN_LIST KAVEL_OPTIMISED_TARGETS)
    set(_level optimised)
  endif()
  get_property(_owner GLOBAL PROPERTY KAVEL_JUCE_HEADER_OWNER_${_level})
  if(_owner)
    target_precompile_headers(${target} REUSE_FROM ${_owner})
  else()
    target_precompile_headers(${target} PRIVATE <juce_core/juce_core.h>)
    set_property(GLOBAL PROPERTY KAVEL_JUCE_HEADER_OWNER_${_level} ${target})
  endif()
endfunction()

# One library per module folder: sources are every .cpp below it, headers are
# included as <module/File.h> from the folder above.
function(kavel_module target)
  cmake_parse_arguments(ARG "PRECOMPILE_JUCE" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    # A module whose first sources have not landed yet: headers only.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/generated")
    target_link_libraries(${target} INTERFACE ${ARG_PUBLIC_DEPS})
    return()
  endif()
  add_library(${target} STATIC ${ARG_SOURCES})
  kavel_target_flags(${target})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/generated")
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  if(ARG_PRECOMPILE_JUCE)
    kavel_precompile_juce(${target})
  endif()
endfunction()

# A program that loads plug-ins. A plug-in's shared object links none of our
# libraries: it resolves them, and the framework, from the program, so that
# its classes join the program's one class registry and top-level library.
# The program therefore exports its symbols and links those libraries whole,
# not only the parts it calls itself.
function(kavel_host_plugins target)
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
  # Each library where the target's dependencies put it, once: named again
  # here, an archive would be linked whole twice and define everything twice.
  foreach(_library IN LISTS ARGN)
    set_property(TARGET ${target} PROPERTY LINK_LIBRARY_OVERRIDE_${_library} WHOLE_ARCHIVE)
  endforeach()
  if("juce" IN_LIST ARGN)
    target_link_libraries(${target} PRIVATE PkgConfig::KAVEL_JUCE_CODECS)
  endif()
endfunction()

# The libraries a plug-in host links whole, below the plug-ins.
set(KAVEL_PLUGIN_HOST_LIBRARIES platform juce qix kglsl kedid graphics KavelSDK)
