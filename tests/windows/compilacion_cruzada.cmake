# The Windows test program's cross build with MinGW (MinGW libcurl on the
# first build, then the program) is a step of the main build, so that it runs
# beside the other compile jobs instead of inside its test. The sanitizer
# builds never run that test, so they skip it.
#
# Included by the root CMakeLists.txt before anything else is declared: ninja
# starts the jobs that are ready in the order the build file declares them,
# and this one is the build's longest chain (curl's configure checks run one
# after another on one core, some four minutes). Declared last, as it was, a
# two-core build ran it alone for its last thirteen minutes.
set(VARNOK_BUILD_WINDOWS ${CMAKE_BINARY_DIR}/build-windows)
find_program(VARNOK_MINGW_GXX x86_64-w64-mingw32-g++-posix)
if(VARNOK_MINGW_GXX AND NOT VARNOK_SANITIZERS AND NOT VARNOK_TSAN)
  add_custom_target(prueba_windows ALL
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/compilar_para_wine.sh ${CMAKE_SOURCE_DIR} ${VARNOK_BUILD_WINDOWS}
    COMMENT "Cross-building the Windows test program"
    VERBATIM)
endif()
