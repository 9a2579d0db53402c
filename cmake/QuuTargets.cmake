# Helpers shared by every folder: warnings for our own code (errors with
# QUU_WERROR), and library/test/benchmark targets that follow one pattern.

function(quu_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
  if(QUU_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# quu_add_library(<name> SOURCES ... [LIBS ...])
# A static library of one source folder; include paths are rooted at src/.
function(quu_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  quu_set_warnings(${name})
endfunction()

# Libraries whose units register themselves from static initialisers must be
# linked whole, or the static linker drops the units nothing refers to. A marked
# library's object files are put on the link line of every executable that names
# it in quu_link_libraries (or LIBS of quu_add_test/quu_add_benchmark); they
# stand before the archives, so nothing is defined twice even when the library
# also comes in through another library. Name marked libraries directly in the
# final target's list: objects are not added for libraries that only come in
# through another library.
function(quu_mark_whole_archive name)
  set_target_properties(${name} PROPERTIES QUU_WHOLE_ARCHIVE ON)
endfunction()

# Links <target> against <libs>, whole for the marked ones. Our own libraries
# may be defined after this call.
function(quu_link_libraries target)
  foreach(lib ${ARGN})
    if(lib MATCHES "^(quu|qysw)_")
      target_link_libraries(${target} PRIVATE
        "$<$<BOOL:$<TARGET_PROPERTY:${lib},QUU_WHOLE_ARCHIVE>>:$<TARGET_OBJECTS:${lib}>>")
    endif()
    target_link_libraries(${target} PRIVATE ${lib})
  endforeach()
endfunction()

# quu_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT <seconds>])
# One GoogleTest executable per module, discovered by CTest before each run.
# Each test may run for TIMEOUT seconds (120 unless given) and carries LABELS.
function(quu_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  quu_set_warnings(${name})
  quu_link_libraries(${name} ${ARG_LIBS})
  target_link_libraries(${name} PRIVATE quu_test_support GTest::gtest GTest::gmock Qt6::Test)
  # The discovered tests get their properties as one flat list of names and
  # values, in which a value that is itself a list is cut apart (two labels
  # would leave the first only). So the tests' environment and sanitizer
  # options are set by test_main.cpp, and the labels by a script of our own
  # that CTest reads after the discovered tests: it names the whole list.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${name}_discovered
    PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABELS)
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
    file(WRITE "${script}"
      "if(${name}_discovered)\n"
      "  set_tests_properties(\${${name}_discovered} PROPERTIES LABELS [==[${ARG_LABELS}]==])\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
  endif()
endfunction()

# quu_add_benchmark(<name> SOURCES ... [LIBS ...])
function(quu_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  quu_set_warnings(${name})
  quu_link_libraries(${name} ${ARG_LIBS})
  target_link_libraries(${name} PRIVATE benchmark::benchmark benchmark::benchmark_main)
  add_dependencies(quu_benchmarks ${name})
endfunction()
