# Helpers shared by every CMakeLists of the project.

# lv_platform_module(NAME SOURCES... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...] [PKG ...])
# A platform module is a static library lv_<name>; users write #include "platform/<name>/<file>.h"
# through an include root that shows platform/ and nothing of the show. Third-party include
# paths stay PRIVATE.
function(lv_platform_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS;PKG" ${ARGN})
  add_library(lv_${name} STATIC ${ARG_SOURCES})
  lv_include_root(lv_${name} platform)
  target_link_libraries(lv_${name} PUBLIC lv_options ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  foreach(pkg ${ARG_PKG})
    pkg_check_modules(LVPKG_${pkg} REQUIRED IMPORTED_TARGET ${pkg})
    target_link_libraries(lv_${name} PRIVATE PkgConfig::LVPKG_${pkg})
  endforeach()
endfunction()

# lv_test(NAME SOURCES... LIBS... [LABELS ...] [ENV ...])
# One GoogleTest executable registered with CTest; the test's working directory is its folder
# in the build tree.
function(lv_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE lv_options GTest::gtest_main GTest::gmock lv_test_support
                                        ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE
    LV_SOURCE_DIR="${PROJECT_SOURCE_DIR}" LV_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(properties TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  # Processes that load the GL driver: LeakSanitizer's exit-time walk of the driver's dynamic
  # thread-local storage crashes its tracer in some of them ("Tracer caught signal 11"), every
  # time, so their scan skips thread-local storage; the loader's own blocks, reachable only from
  # there, are suppressed in scripts/lsan.supp.
  if(CMAKE_CURRENT_SOURCE_DIR MATCHES "/tests/gpu/")
    list(APPEND ARG_ENV
         "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/lsan.supp:print_suppressions=0:use_tls=0")
  endif()
  if(ARG_ENV)
    list(APPEND properties ENVIRONMENT "${ARG_ENV}")
  endif()
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()

# lv_include_root(TARGET FOLDER): TARGET's public include root is a directory of the build tree
# that holds one link, FOLDER -> src/FOLDER, so that users write #include "FOLDER/<file>.h" and
# see no other folder of src/ through it.
function(lv_include_root target folder)
  set(root ${PROJECT_BINARY_DIR}/include/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
