# One static library per source folder. A folder's CMakeLists.txt calls
#   sundae_module(engine_core DEPS ...)
# and every .cpp in it becomes part of that library, except the files named
# after EXCLUDE (a backend the build has no library for). Include paths are
# from the source root ("engine/core/GameObject.h").
function(sundae_module name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(file ${ARG_EXCLUDE})
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  set_property(GLOBAL APPEND PROPERTY SUNDAE_MODULES ${name})
endfunction()

# A test folder becomes one GoogleTest binary named after the folder path
# (tests/engine/core -> test_engine_core), linked against the libraries named
# after the folder, or every module when none are named.
function(sundae_test_folder dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${dir})
  string(REPLACE "/" "_" name "test_${rel}")
  add_executable(${name} ${srcs})
  set(libraries ${ARGN})
  if(NOT libraries)
    set(libraries sundae_all)
  endif()
  target_link_libraries(${name} PRIVATE ${libraries} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE SUNDAE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                            SUNDAE_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # Parameterised cases are named by their suite's name generator; the printed
  # value would be raw memory for structs, different in every build.
  gtest_discover_tests(${name} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} DISCOVERY_TIMEOUT 60
                       NO_PRETTY_VALUES)
endfunction()
