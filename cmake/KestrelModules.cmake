# Every folder under src/ is one static library ("module"). Behaviour types register
# themselves from static objects beside their classes, so executables link the modules
# whole (otherwise the linker would drop registrations nothing else refers to).

set(KESTREL_WARNINGS -Wall -Wextra -Wpedantic)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # g++ 12 reports -Wrestrict and -Wstringop-overflow inside libstdc++ for plain std::string
  # concatenation at -O2 and above (GCC bug 105329), and -Wmaybe-uninitialized inside std::variant
  # of std::string; the warnings are false.
  list(APPEND KESTREL_WARNINGS -Wno-restrict -Wno-stringop-overflow -Wno-maybe-uninitialized)
endif()
if(KESTREL_WERROR)
  list(APPEND KESTREL_WARNINGS -Werror)
endif()

if(KESTREL_SANITIZE)
  add_compile_options(-fsanitize=${KESTREL_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${KESTREL_SANITIZE})
endif()

set_property(GLOBAL PROPERTY KESTREL_MODULES "")

# kestrel_module(NAME DIRS <dir>... [DEPS ...]): a static library of every .cpp below the
# DIRS (relative to the current folder). A module with no sources yet is skipped, and so is
# a dependency on a kestrel_ module that does not exist (define modules lowest first).
function(kestrel_module name)
  cmake_parse_arguments(M "" "" "DIRS;DEPS" ${ARGN})
  set(sources "")
  foreach(d IN LISTS M_DIRS)
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND sources ${s})
  endforeach()
  if(NOT sources)
    return()
  endif()
  set(deps "")
  foreach(d IN LISTS M_DEPS)
    if(d MATCHES "^kestrel_" AND NOT TARGET ${d})
      continue()
    endif()
    list(APPEND deps ${d})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${KESTREL_WARNINGS})
  target_compile_definitions(${name} PRIVATE KESTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${deps})
  set_property(GLOBAL APPEND PROPERTY KESTREL_MODULES ${name})
endfunction()

# kestrel_link_all(<target> [EXCLUDE <module>...]): links every module but the excluded, whole,
# into an executable.
function(kestrel_link_all target)
  cmake_parse_arguments(L "" "" "EXCLUDE" ${ARGN})
  get_property(mods GLOBAL PROPERTY KESTREL_MODULES)
  list(REMOVE_ITEM mods ${L_EXCLUDE})
  foreach(m IN LISTS mods)
    # The module's object files go in directly, so every registration is kept; linking the
    # library as well brings its usage requirements and outside libraries, and none of its
    # archive members is pulled again because the objects already define their symbols.
    # (A WHOLE_ARCHIVE link feature breaks as soon as one module depends on another: CMake
    # then repeats the dependency's archive and every symbol in it is defined twice.)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${m}>)
    target_link_libraries(${target} PRIVATE ${m})
  endforeach()
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE ${KESTREL_WARNINGS})
  target_compile_definitions(${target} PRIVATE KESTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()

# kestrel_test_folder_flat(<dir>): one GoogleTest executable of the .cpp files in tests/<dir>.
function(kestrel_test_folder_flat dir)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" tname ${dir})
  set(exe tests_${tname})
  add_executable(${exe} ${sources})
  kestrel_link_all(${exe})
  target_link_libraries(${exe} PRIVATE kestrel_testing GTest::gtest GTest::gtest_main)
  add_test(NAME ${tname} COMMAND ${exe} --gtest_brief=1)
  set(env "KESTREL_TEST_BINARY_DIR=${CMAKE_BINARY_DIR};SDL_AUDIODRIVER=dummy;KESTREL_LOG_LEVEL=warning")
  if(dir IN_LIST KESTREL_GL_TEST_FOLDERS)
    # The GL driver leaks a few hundred bytes from a module LeakSanitizer cannot name, so no
    # suppression matches; programs that draw run without leak detection (the rest keep it).
    list(APPEND env "ASAN_OPTIONS=detect_leaks=0")
  endif()
  set_tests_properties(${tname} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600)
endfunction()
