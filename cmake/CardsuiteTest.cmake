# One way to register a test: cardsuite_add_test(<name> SOURCES <files> LIBS <targets> [LABELS <labels>])
# Every test runs headless, in its own fresh temporary directory (the tests create it themselves with
# QTemporaryDir), with a private XDG_RUNTIME_DIR so Qt does not warn.
set(CARDSUITE_TEST_RUNTIME_DIR "${CMAKE_BINARY_DIR}/xdg-runtime")
file(MAKE_DIRECTORY "${CARDSUITE_TEST_RUNTIME_DIR}")
file(CHMOD "${CARDSUITE_TEST_RUNTIME_DIR}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

function(cardsuite_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE cardsuite_cfg Qt6::Test ${ARG_LIBS})
    # The fixtures every folder's tests share (the card simulator's process, the fake card, a full disk).
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    add_test(NAME ${name} COMMAND ${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${ARG_TIMEOUT}
        LABELS "${ARG_LABELS}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${CARDSUITE_TEST_RUNTIME_DIR};LC_ALL=C.UTF-8;CARDSUITE_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
