# One INTERFACE target carries what every target of ours shares: warnings, Qt defines, sanitizers.
add_library(brevo_options INTERFACE)
target_compile_options(brevo_options INTERFACE
    -Wall -Wextra -Wnon-virtual-dtor -Woverloaded-virtual
    $<$<BOOL:${BREVO_WERROR}>:-Werror>)
target_compile_definitions(brevo_options INTERFACE
    QT_DISABLE_DEPRECATED_BEFORE=0x060400
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_KEYWORDS)
if(BREVO_SANITIZE)
    target_compile_options(brevo_options INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(brevo_options INTERFACE -fsanitize=address,undefined)
endif()

set(CMAKE_AUTOMOC ON)
# Dialogs with a fixed set of controls are Designer forms; a source including ui_NAME.h gets NAME.ui.
set(CMAKE_AUTOUIC ON)

# brevo_subsystem(NAME CORE <sources> [DEPS <libs>] [WIDGETS <sources>] [WIDGET_DEPS <libs>])
# The logic library brevo_<NAME> links Qt6::Core and what DEPS names, never a widgets library;
# brevo_<NAME>_widgets holds the windows of the subsystem.
function(brevo_subsystem)
    cmake_parse_arguments(S "" "NAME" "CORE;DEPS;WIDGETS;WIDGET_DEPS" ${ARGN})
    if(S_CORE)
        add_library(brevo_${S_NAME} STATIC ${S_CORE})
        target_include_directories(brevo_${S_NAME} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/..)
        target_link_libraries(brevo_${S_NAME} PUBLIC Qt6::Core ${S_DEPS} PRIVATE brevo_options)
    endif()
    if(S_WIDGETS)
        find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets)
        add_library(brevo_${S_NAME}_widgets STATIC ${S_WIDGETS})
        target_include_directories(brevo_${S_NAME}_widgets PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/..)
        set(own_logic "")
        if(S_CORE)
            set(own_logic brevo_${S_NAME})
        endif()
        target_link_libraries(brevo_${S_NAME}_widgets
            PUBLIC Qt6::Widgets ${S_WIDGET_DEPS} ${own_logic}
            PRIVATE brevo_options)
    endif()
endfunction()

# brevo_test(NAME <name> SOURCES <files> LIBS <libs> [GUI] [CLI] [TIMEOUT s] [LABELS l...])
# CLI: the test runs the built brevomatrix-cli (tests/common/CliRunner.h).
# Logic tests run without a display; GUI tests get the offscreen platform. Every test has a
# time-out so that a modal box nobody answers fails the run instead of hanging it.
function(brevo_test)
    cmake_parse_arguments(T "GUI;CLI" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} Qt6::Test brevo_testsupport brevo_options)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    if(T_CLI)
        target_compile_definitions(${T_NAME} PRIVATE BREVO_CLI="$<TARGET_FILE:brevomatrix-cli>")
        add_dependencies(${T_NAME} brevomatrix-cli)
    endif()
    set(env "BREVO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
    if(T_GUI)
        list(APPEND env "QT_QPA_PLATFORM=offscreen")
    endif()
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
    if(T_LABELS)
        set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
    endif()
endfunction()

# Our own modules, opened by the programs at run time (records/RuntimeModule.h): installed in
# lib/brevomatrix, and found from the program's folder by the same relative path in the build tree,
# where both programs sit one folder below src/.
set(BREVO_MODULES_DIR ${CMAKE_INSTALL_LIBDIR}/brevomatrix)
file(RELATIVE_PATH BREVO_MODULES_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${BREVO_MODULES_DIR})
cmake_path(ABSOLUTE_PATH BREVO_MODULES_FROM_BINDIR BASE_DIRECTORY ${PROJECT_BINARY_DIR}/src/cli NORMALIZE
           OUTPUT_VARIABLE BREVO_MODULES_BUILD_DIR)

# brevo_module(NAME <file name without .so> SOURCES <files> LIBS <libs>)
function(brevo_module)
    cmake_parse_arguments(M "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_library(${M_NAME} MODULE ${M_SOURCES})
    target_link_libraries(${M_NAME} PRIVATE ${M_LIBS} brevo_options)
    set_target_properties(${M_NAME} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${BREVO_MODULES_BUILD_DIR})
    install(TARGETS ${M_NAME} LIBRARY DESTINATION ${BREVO_MODULES_DIR})
endfunction()
