# Cross-building the Windows libraries with Debian's mingw-w64 toolchain for ${CARDSUITE_MINGW_ARCH}, set by
# mingw-i686.cmake or mingw-x86_64.cmake. The posix-thread compilers give the C++ standard library's
# mutexes; the runtime is linked statically (windows/CMakeLists.txt), so each DLL stands alone.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${CARDSUITE_MINGW_ARCH})
set(CMAKE_C_COMPILER ${CARDSUITE_MINGW_ARCH}-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER ${CARDSUITE_MINGW_ARCH}-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER ${CARDSUITE_MINGW_ARCH}-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${CARDSUITE_MINGW_ARCH}-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The Windows toolkit of scripts/windows-program (Qt, SQLite, curl and libcrypto built for Windows) is a root
# too, so headers and libraries are found there.
if(DEFINED ENV{CARDSUITE_WINDOWS_TOOLKIT})
    list(APPEND CMAKE_FIND_ROOT_PATH $ENV{CARDSUITE_WINDOWS_TOOLKIT})
endif()
