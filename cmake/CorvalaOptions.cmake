# One interface target carries the language level, warnings and Qt defines for every target.
add_library(corvala_options INTERFACE)
target_compile_features(corvala_options INTERFACE cxx_std_20)
target_compile_options(corvala_options INTERFACE -Wall -Wextra)
target_compile_definitions(corvala_options INTERFACE
  QT_NO_KEYWORDS
  QT_NO_FOREACH
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_DISABLE_DEPRECATED_BEFORE=0x060400
  CORVALA_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
  CORVALA_VERSION_MINOR=${PROJECT_VERSION_MINOR}
  CORVALA_VERSION_PATCH=${PROJECT_VERSION_PATCH})

# corvala_library(name SOURCES ... LIBS ...): one library per source folder.
function(corvala_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC corvala_options ${ARG_LIBS})
endfunction()
