# Adds the sources of one folder under src/ to the core library. Every folder
# is globbed, so adding a class is adding its files; nothing else needs editing.
function(morvande_add_folder folder)
    file(GLOB _sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h
        ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.ui
        ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.qrc)
    list(FILTER _sources EXCLUDE REGEX "/main\\.cpp$")
    target_sources(morvande_core PRIVATE ${_sources})
endfunction()

# One QtTest program per tst_<name>.cpp file; the test is called <folder>_<name>.
# Under the sanitizers every allocation records its whole stack, so a program may take
# several times as long as in a plain build.
function(morvande_add_tests dir)
    set(_timeout 300)
    if(MORVANDE_SANITIZE OR MORVANDE_TSAN)
        set(_timeout 900)
    endif()
    get_filename_component(folder ${dir} NAME)
    file(GLOB _tests CONFIGURE_DEPENDS ${dir}/tst_*.cpp)
    foreach(_src IN LISTS _tests)
        get_filename_component(_name ${_src} NAME_WE)
        string(REGEX REPLACE "^tst_" "" _name ${_name})
        set(_target test_${folder}_${_name})
        add_executable(${_target} ${_src})
        target_link_libraries(${_target} PRIVATE morvande_testsupport)
        target_precompile_headers(${_target} REUSE_FROM morvande_testsupport)
        add_test(NAME ${folder}_${_name} COMMAND ${_target})
        set_tests_properties(${folder}_${_name} PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;MORVANDE_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures;${MORVANDE_SANITIZER_ENVIRONMENT}"
            TIMEOUT ${_timeout})
    endforeach()
endfunction()

# Benchmarks are built with the project and run by hand: bench_<name>.cpp.
function(morvande_add_benchmarks)
    file(GLOB _benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench_*.cpp)
    foreach(_src IN LISTS _benches)
        get_filename_component(_name ${_src} NAME_WE)
        add_executable(${_name} ${_src})
        target_link_libraries(${_name} PRIVATE morvande_testsupport)
        target_precompile_headers(${_name} REUSE_FROM morvande_testsupport)
    endforeach()
endfunction()
