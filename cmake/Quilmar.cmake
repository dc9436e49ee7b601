# Project-wide compile settings and the helpers every folder uses.

add_library(quilmar_options INTERFACE)
target_compile_options(quilmar_options INTERFACE -Wall -Wextra)
if(QUILMAR_WERROR)
    target_compile_options(quilmar_options INTERFACE -Werror)
endif()
# GCC 12 with optimisation warns of overlapping copies inside std::string's own assign, insert and operator+,
# which handle overlap themselves (GCC 12 bugs 105329 and 105651); the warning stays on everywhere else.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(quilmar_options INTERFACE $<$<NOT:$<CONFIG:Debug>>:-Wno-restrict>)
endif()
if(QUILMAR_SANITIZE)
    target_compile_options(quilmar_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                     -fno-sanitize-recover=undefined)
    target_link_options(quilmar_options INTERFACE -fsanitize=address,undefined)
endif()

# The fuzz build instruments every library for coverage and checks it with AddressSanitizer and
# UndefinedBehaviorSanitizer; only the fuzz targets link libFuzzer's main.
if(QUILMAR_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "QUILMAR_FUZZ needs clang: configure with CC=clang CXX=clang++ in a folder of its own")
    endif()
    target_compile_options(quilmar_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                                                     -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(quilmar_options INTERFACE -fsanitize=address,undefined)
endif()

# The shared libraries link with --no-undefined, so that a dependency left out fails at link time rather than
# at load. Clang links the sanitizer runtimes into executables only: a sanitized shared library leaves their
# symbols for the program that loads it, so that check is left out there (GCC's sanitized build still makes it).
set(QUILMAR_NO_UNDEFINED -Wl,--no-undefined)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND (QUILMAR_SANITIZE OR QUILMAR_FUZZ))
    set(QUILMAR_NO_UNDEFINED)
endif()

# quilmar_library(<target> [SHARED] SOURCES <files...> [DEPS <targets...>])
# A library of one folder; its headers are included as "<folder>/<File>.h" from the repository root.
function(quilmar_library target)
    cmake_parse_arguments(ARG "SHARED" "" "SOURCES;DEPS" ${ARGN})
    if(ARG_SHARED)
        add_library(${target} SHARED ${ARG_SOURCES})
    else()
        add_library(${target} STATIC ${ARG_SOURCES})
    endif()
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC quilmar_options ${ARG_DEPS})
endfunction()

# quilmar_program_file(<target>): the target's output goes into the program folder.
function(quilmar_program_file target)
    set_target_properties(${target} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${QUILMAR_PROGRAM_DIR}
        LIBRARY_OUTPUT_DIRECTORY ${QUILMAR_PROGRAM_DIR})
endfunction()

# quilmar_test(<target> SOURCES <files...> [DEPS <targets...>] [QT] [SLOW | SWEEP])
# One GoogleTest executable; each test case becomes a CTest test. QT: the test runs Qt widgets under the
# offscreen platform, with leak checks off (Qt's own process-lifetime allocations would drown them). SLOW: its
# cases take tens of seconds each (reports printed, many terminals): a parallel run starts them first, so that
# they do not make the tail of the run. SWEEP: its cases kill a child at every step of an operation and take up
# to a minute each on an idle machine: they start before everything else, and their time-out leaves room for a
# machine loaded several times over by other work.
function(quilmar_test target)
    cmake_parse_arguments(ARG "QT;SLOW;SWEEP" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${target} ${ARG_SOURCES})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} PRIVATE quilmar_options ${ARG_DEPS} GTest::gtest GTest::gtest_main)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    set(env "QUILMAR_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "QUILMAR_PROGRAM_DIR=${QUILMAR_PROGRAM_DIR}"
            "QUILMAR_TOOLS_DIR=${CMAKE_BINARY_DIR}/tools")
    if(ARG_QT)
        list(APPEND env "QT_QPA_PLATFORM=offscreen" "ASAN_OPTIONS=detect_leaks=0")
        target_link_libraries(${target} PRIVATE test_strict_modal)
    endif()
    # The environment goes in through /usr/bin/env as the test's launcher: a list given as the ENVIRONMENT
    # property would reach the discovered tests flattened to its first entry. It also makes ASAN_OPTIONS
    # present before the sanitizer reads it at process start.
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "/usr/bin/env;${env}")
    set(cost 0)
    set(timeout 300)
    if(ARG_SLOW)
        set(cost 1000)
        set(timeout 900)
    endif()
    if(ARG_SWEEP)
        set(cost 2000)
        set(timeout 1800)
    endif()
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        NO_PRETTY_VALUES
        DISCOVERY_TIMEOUT 120
        PROPERTIES TIMEOUT ${timeout} COST ${cost})
endfunction()

# Test peers in tools/ put their programs in one folder the tests find through QUILMAR_TOOLS_DIR.
function(quilmar_tool target)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
endfunction()

# quilmar_folder_library(<target> [SHARED] [GLOB <patterns...>] [EXCLUDE <regex>] [DEPS <targets...>])
# A library made of every source file of the calling folder (or of the GLOB patterns), so that adding a class
# means adding its files only. Nothing is defined while the folder has no source yet.
function(quilmar_folder_library target)
    cmake_parse_arguments(ARG "SHARED" "EXCLUDE" "GLOB;DEPS" ${ARGN})
    if(NOT ARG_GLOB)
        set(ARG_GLOB *.cpp)
    endif()
    set(patterns)
    foreach(p IN LISTS ARG_GLOB)
        list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${p})
    endforeach()
    file(GLOB sources CONFIGURE_DEPENDS ${patterns})
    if(ARG_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
    endif()
    if(NOT sources)
        return()
    endif()
    if(ARG_SHARED)
        quilmar_library(${target} SHARED SOURCES ${sources} DEPS ${ARG_DEPS})
    else()
        quilmar_library(${target} SOURCES ${sources} DEPS ${ARG_DEPS})
    endif()
endfunction()

# quilmar_fuzz_target(<name> SOURCES <files...> [DEPS <targets...>])
# One libFuzzer program, fuzz_<name> in <build>/fuzz; its seed corpus is tests/fuzz/corpus/<name>/ and
# scripts/fuzz.sh runs it. The target `fuzzers` builds them all.
function(quilmar_fuzz_target name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    set(target fuzz_${name})
    add_executable(${target} ${ARG_SOURCES})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PRIVATE quilmar_options ${ARG_DEPS})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    if(NOT TARGET fuzzers)
        add_custom_target(fuzzers)
    endif()
    add_dependencies(fuzzers ${target})
endfunction()
