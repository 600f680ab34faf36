# Every target links praxo_build_settings: one place for the standard, the warnings and the Qt defines.
add_library(praxo_build_settings INTERFACE)
target_compile_features(praxo_build_settings INTERFACE cxx_std_20)
target_compile_options(praxo_build_settings INTERFACE -Wall -Wextra -Wpedantic)
if(PRAXO_WERROR)
    target_compile_options(praxo_build_settings INTERFACE -Werror)
endif()
target_compile_definitions(praxo_build_settings INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_KEYWORDS
    QT_DISABLE_DEPRECATED_BEFORE=0x060000)

# A clean clone rebuilds every object: ccache gives back those an earlier build made from the same sources
# (scripts/test.sh keeps its cache in the user's cache folder, relative to the clone, so any clone reuses it).
option(PRAXO_CCACHE "Compile through ccache when it is installed" ON)
if(PRAXO_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    find_program(PRAXO_CCACHE_PROGRAM ccache)
    if(PRAXO_CCACHE_PROGRAM)
        set(CMAKE_C_COMPILER_LAUNCHER ${PRAXO_CCACHE_PROGRAM})
        set(CMAKE_CXX_COMPILER_LAUNCHER ${PRAXO_CCACHE_PROGRAM})
    endif()
endif()

# Linking the hundred test and program executables with the default linker takes minutes on two cores; mold
# takes seconds. The choice does not change what the programs do.
option(PRAXO_FAST_LINKER "Link with mold (or lld) when installed" ON)
if(PRAXO_FAST_LINKER AND NOT CMAKE_EXE_LINKER_FLAGS MATCHES "-fuse-ld=")
    find_program(PRAXO_MOLD mold)
    find_program(PRAXO_LLD ld.lld)
    if(PRAXO_MOLD)
        add_link_options(-fuse-ld=mold)
    elseif(PRAXO_LLD)
        add_link_options(-fuse-ld=lld)
    endif()
endif()

if(PRAXO_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# Tests: one executable per test class, registered with CTest.
# praxo_add_test(NAME name SOURCES ... LIBS ... [LABELS ...] [XVFB])
function(praxo_add_test)
    cmake_parse_arguments(T "XVFB" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE praxo_build_settings Qt6::Test ${T_LIBS})
    set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    if(T_XVFB)
        add_test(NAME ${T_NAME} COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:${T_NAME}>)
    else()
        add_test(NAME ${T_NAME} COMMAND ${T_NAME})
        set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT 600)
    if(T_LABELS)
        set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
    endif()
endfunction()

# libFuzzer targets (Clang only; scripts/test.sh builds them in a Clang build of their own through the
# praxo_fuzz target). The reader's sources are compiled in so that the fuzzer sees their coverage.
# praxo_add_fuzz(NAME name SOURCES ... [INCLUDES ...] [LIBS ...] CORPUS dir [RUNS n] [MAX_LEN n])
# registers NAME_smoke: a bounded run over the corpus that keeps the entry honest in CI. libFuzzer writes the
# inputs it finds into its first folder, one in the build tree, so the shipped corpus stays as written.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND NOT TARGET praxo_fuzz)
    add_custom_target(praxo_fuzz)
endif()
function(praxo_add_fuzz)
    cmake_parse_arguments(F "" "NAME;CORPUS;RUNS;MAX_LEN" "SOURCES;INCLUDES;LIBS" ${ARGN})
    if(NOT TARGET praxo_fuzz)
        return()
    endif()
    if(NOT F_RUNS)
        set(F_RUNS 20000)
    endif()
    if(NOT F_MAX_LEN)
        set(F_MAX_LEN 20000)
    endif()
    add_executable(${F_NAME} ${F_SOURCES})
    target_include_directories(${F_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/src ${F_INCLUDES})
    target_link_libraries(${F_NAME} PRIVATE praxo_build_settings Qt6::Core ${F_LIBS})
    target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
    set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_dependencies(praxo_fuzz ${F_NAME})
    file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/found-${F_NAME})
    add_test(NAME ${F_NAME}_smoke
        COMMAND ${F_NAME} -runs=${F_RUNS} -max_len=${F_MAX_LEN} ${CMAKE_CURRENT_BINARY_DIR}/found-${F_NAME} ${F_CORPUS})
    set_tests_properties(${F_NAME}_smoke PROPERTIES LABELS fuzz TIMEOUT 600)
endfunction()
