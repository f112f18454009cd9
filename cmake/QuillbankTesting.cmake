# quillbank_add_test(<name> LABEL <unit|ui|e2e> SOURCES <files...> [LIBRARIES <libs...>]
#                    [X11 [NO_WM] [TRAY] [NO_XTEST]] [WAYLAND])
#
# One GoogleTest program; its main() (tests/support/QtTestMain.cpp) holds a QApplication. unit and ui programs run on Qt's offscreen platform; X11 programs run
# each test on a private Xvfb server with a window manager (none with NO_WM), a tray host with TRAY and
# no XTEST extension with NO_XTEST, via scripts/with-x.sh. WAYLAND programs run each test in a
# private headless sway session with Xwayland, via scripts/with-sway.sh. Every other test runs in
# a session of its own too (home, XDG folders, runtime folder, D-Bus session bus:
# scripts/with-session.sh).
function(quillbank_add_test name)
    cmake_parse_arguments(ARG "X11;NO_WM;TRAY;NO_XTEST;WAYLAND" "LABEL" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES} "${PROJECT_SOURCE_DIR}/tests/support/QtTestMain.cpp")
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests/support")
    target_link_libraries(${name} PRIVATE QuillbankCore GTest::gtest GTest::gmock Qt6::Test
        ${ARG_LIBRARIES})
    target_compile_definitions(${name} PRIVATE
        QUILLBANK_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
        QUILLBANK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    if(ARG_WAYLAND)
        # Every session is private (its own mount and network namespaces as root): no need to
        # run them one at a time.
        set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR
            "${PROJECT_SOURCE_DIR}/scripts/with-sway.sh")
        gtest_discover_tests(${name}
            DISCOVERY_MODE PRE_TEST
            TEST_PREFIX "${name}."
            PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT 120
            DISCOVERY_TIMEOUT 60)
    elseif(ARG_X11)
        # Every test of an X11 program runs under its own X server.
        set(emulator "${PROJECT_SOURCE_DIR}/scripts/with-x.sh")
        if(ARG_NO_WM)
            list(APPEND emulator "--no-wm")
        endif()
        if(ARG_TRAY)
            list(APPEND emulator "--tray")
        endif()
        if(ARG_NO_XTEST)
            list(APPEND emulator "--no-xtest")
        endif()
        set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR "${emulator}")
        gtest_discover_tests(${name}
            DISCOVERY_MODE PRE_TEST
            TEST_PREFIX "${name}."
            PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT 120 RUN_SERIAL TRUE
            DISCOVERY_TIMEOUT 60)
    else()
        # Programs such a test starts see a session of their own, not the developer's desktop.
        set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR
            "${PROJECT_SOURCE_DIR}/scripts/with-session.sh")
        gtest_discover_tests(${name}
            DISCOVERY_MODE PRE_TEST
            TEST_PREFIX "${name}."
            PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT 120
                ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
endfunction()
