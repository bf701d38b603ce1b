# Every folder under src/ is one static library ("module"). Behaviour types register
# themselves from static objects beside their classes, so executables link the modules
# they need whole, with everything those depend on (kestrel_link).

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
set_property(GLOBAL PROPERTY KESTREL_PROGRAMS "")

# kestrel_module(NAME DIRS <dir>... [PUBLIC <dep>...] [PRIVATE <dep>...]): a static library of every
# .cpp below the DIRS (relative to the current folder). A dependency is PUBLIC when the module's
# headers include it, PRIVATE when only its .cpp files do; the layering test (tests/layering) holds
# the kestrel_ dependencies to what the files include. DEPS is an older spelling of PUBLIC.
# Dependencies may name modules defined later (folders that still include each other).
function(kestrel_module name)
  cmake_parse_arguments(M "" "" "DIRS;DEPS;PUBLIC;PRIVATE" ${ARGN})
  set(sources "")
  set(folders "")
  foreach(d IN LISTS M_DIRS)
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND sources ${s})
    file(REAL_PATH ${CMAKE_CURRENT_SOURCE_DIR}/${d} abs)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/src ${abs})
    list(APPEND folders ${rel})
  endforeach()
  if(NOT sources)
    message(FATAL_ERROR "kestrel_module(${name}): no .cpp file below ${M_DIRS}")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${KESTREL_WARNINGS})
  target_compile_definitions(${name} PRIVATE KESTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${M_DEPS} ${M_PUBLIC} PRIVATE ${M_PRIVATE})
  set(modules "")
  foreach(d IN LISTS M_DEPS M_PUBLIC M_PRIVATE)
    if(d MATCHES "^kestrel_")
      list(APPEND modules ${d})
    endif()
  endforeach()
  set_target_properties(${name} PROPERTIES KESTREL_FOLDERS "${folders}" KESTREL_DEPS "${modules}")
  set_property(GLOBAL APPEND PROPERTY KESTREL_MODULES ${name})
endfunction()

# kestrel_link(<target> MODULES <module>...): links the modules and every module they depend on,
# whole, into an executable: behaviour types register themselves from static objects, which a plain
# library link would drop when nothing else refers to them. [FOLDER <dir>]: the program's own sources
# are in src/<dir>, which the layering test then checks against MODULES.
function(kestrel_link target)
  cmake_parse_arguments(L "" "FOLDER" "MODULES" ${ARGN})
  set_target_properties(${target} PROPERTIES KESTREL_LINK "${L_MODULES}" KESTREL_FOLDERS "${L_FOLDER}")
  set_property(GLOBAL APPEND PROPERTY KESTREL_PROGRAMS ${target})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE ${KESTREL_WARNINGS})
  target_compile_definitions(${target} PRIVATE KESTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()

# Every module, for programs that need them all (the type list, scene-wide fuzzing).
function(kestrel_link_all target)
  get_property(mods GLOBAL PROPERTY KESTREL_MODULES)
  kestrel_link(${target} MODULES ${mods} ${ARGN})
endfunction()

# Run once every module is defined (deferred to the end of the top folder): gives each program the
# objects of its modules' closure, and writes the modules' folders and dependencies for the test.
function(kestrel_finish_modules)
  get_property(programs GLOBAL PROPERTY KESTREL_PROGRAMS)
  foreach(t IN LISTS programs)
    get_target_property(todo ${t} KESTREL_LINK)
    set(closure "")
    while(todo)
      list(POP_FRONT todo m)
      if(m IN_LIST closure)
        continue()
      endif()
      if(NOT TARGET ${m})
        message(FATAL_ERROR "${t} links ${m}, which is no module")
      endif()
      list(APPEND closure ${m})
      get_target_property(deps ${m} KESTREL_DEPS)
      if(deps)
        list(APPEND todo ${deps})
      endif()
    endwhile()
    foreach(m IN LISTS closure)
      # The module's object files go in directly, so every registration is kept; linking the
      # library as well brings its usage requirements and outside libraries, and none of its
      # archive members is pulled again because the objects already define their symbols.
      # (A WHOLE_ARCHIVE link feature breaks as soon as one module depends on another: CMake
      # then repeats the dependency's archive and every symbol in it is defined twice.)
      target_sources(${t} PRIVATE $<TARGET_OBJECTS:${m}>)
      target_link_libraries(${t} PRIVATE ${m})
    endforeach()
  endforeach()

  set(text "")
  get_property(mods GLOBAL PROPERTY KESTREL_MODULES)
  foreach(m IN LISTS mods)
    get_target_property(folders ${m} KESTREL_FOLDERS)
    get_target_property(deps ${m} KESTREL_DEPS)
    string(REPLACE ";" " " folders "${folders}")
    string(REPLACE ";" " " deps "${deps}")
    string(APPEND text "${m}\t${folders}\t${deps}\n")
  endforeach()
  foreach(t IN LISTS programs)
    get_target_property(folders ${t} KESTREL_FOLDERS)
    if(folders)
      get_target_property(deps ${t} KESTREL_LINK)
      string(REPLACE ";" " " deps "${deps}")
      string(APPEND text "program:${t}\t${folders}\t${deps}\n")
    endif()
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/kestrel-modules.txt "${text}")
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL kestrel_finish_modules)

# kestrel_module_of(<var> <dir>): the module whose folders hold src/<dir>, or "" when none does.
function(kestrel_module_of var dir)
  set(${var} "" PARENT_SCOPE)
  get_property(mods GLOBAL PROPERTY KESTREL_MODULES)
  foreach(m IN LISTS mods)
    get_target_property(folders ${m} KESTREL_FOLDERS)
    if(dir IN_LIST folders)
      set(${var} ${m} PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# kestrel_test_folder_flat(<dir> [MODULES <module>...]): one GoogleTest executable of the .cpp files
# in tests/<dir>, linked with the module of src/<dir>, the MODULES and the test support library
# (unless <dir> is in KESTREL_TESTS_WITHOUT_HARNESS).
function(kestrel_test_folder_flat dir)
  cmake_parse_arguments(T "" "" "MODULES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" tname ${dir})
  set(exe tests_${tname})
  add_executable(${exe} ${sources})
  kestrel_module_of(own ${dir})
  set(support kestrel_testsupport)
  if(dir IN_LIST KESTREL_TESTS_WITHOUT_HARNESS)
    set(support "")
  endif()
  kestrel_link(${exe} MODULES ${own} ${support} ${T_MODULES})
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
