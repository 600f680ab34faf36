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
