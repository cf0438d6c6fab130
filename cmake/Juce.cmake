# JUCE from Debian's juce-modules-source, compiled once into one static library
# that every module links. No curl, no web browser, no plug-in hosting.
find_package(JUCE CONFIG REQUIRED)

set(KAVEL_JUCE_MODULES
  juce_core juce_events juce_data_structures juce_graphics juce_gui_basics
  juce_audio_basics juce_audio_devices juce_audio_formats)

add_library(juce STATIC)
set(_juce_defs
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  JUCE_STANDALONE_APPLICATION=1
  JUCE_USE_CURL=0
  JUCE_WEB_BROWSER=0
  JUCE_LOAD_CURL_SYMBOLS_LAZILY=1
  JUCE_PLUGINHOST_VST=0
  JUCE_PLUGINHOST_VST3=0
  JUCE_PLUGINHOST_LADSPA=0
  JUCE_PLUGINHOST_LV2=0
  JUCE_PLUGINHOST_AU=0
  JUCE_USE_XINERAMA=0
  JUCE_JACK=0
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  JUCE_CHECK_MEMORY_LEAKS=0
  JUCE_MODAL_LOOPS_PERMITTED=1
  DONT_SET_USING_JUCE_NAMESPACE=1)
foreach(_m IN LISTS KAVEL_JUCE_MODULES)
  target_link_libraries(juce PRIVATE juce::${_m})
  target_include_directories(juce SYSTEM PUBLIC $<TARGET_PROPERTY:juce::${_m},INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_definitions(juce PUBLIC $<TARGET_PROPERTY:juce::${_m},INTERFACE_COMPILE_DEFINITIONS>)
  # Pass on the modules' system libraries, but not the modules themselves:
  # linking a JUCE module target compiles its sources into the linking target.
  get_target_property(_libs juce::${_m} INTERFACE_LINK_LIBRARIES)
  foreach(_lib IN LISTS _libs)
    if(_lib AND NOT _lib MATCHES "^(juce::)?juce_")
      target_link_libraries(juce PUBLIC ${_lib})
    endif()
  endforeach()
endforeach()
target_compile_definitions(juce PUBLIC ${_juce_defs})
# Exceptions that escape a message callback reach the application's
# unhandledException (and its crash log) instead of ending the process.
target_compile_definitions(juce PRIVATE JUCE_CATCH_UNHANDLED_EXCEPTIONS=1)
target_compile_options(juce PRIVATE -w)
if("juce" IN_LIST KAVEL_OPTIMISED_TARGETS)
  target_compile_options(juce PRIVATE -O1)
endif()
find_package(PkgConfig REQUIRED)
pkg_check_modules(KAVEL_FREETYPE REQUIRED IMPORTED_TARGET freetype2 fontconfig)
pkg_check_modules(KAVEL_ALSA REQUIRED IMPORTED_TARGET alsa)
find_package(Threads REQUIRED)
target_link_libraries(juce PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS PkgConfig::KAVEL_FREETYPE PkgConfig::KAVEL_ALSA Threads::Threads ${CMAKE_DL_LIBS} rt)

# ThreadSanitizer only sees the synchronisation of code it instruments: JUCE's
# threads and locks must be built with it too, or every join looks like a race.
if(KAVEL_SANITIZE MATCHES "thread")
  target_compile_options(juce PRIVATE -fsanitize=thread)
endif()

# The audio file codecs that the framework's audio-format module calls, from
# the system's libraries: needed only where the whole framework is linked
# (kavel_host_plugins), as the parts our code calls use none of them.
pkg_check_modules(KAVEL_JUCE_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg)
