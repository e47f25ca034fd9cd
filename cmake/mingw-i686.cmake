# 32-bit Windows: see mingw-common.cmake.
set(CARDSUITE_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
