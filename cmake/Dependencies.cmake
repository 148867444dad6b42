# Every third-party library, found once; folders link the imported targets.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark QUIET)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(SDL2 QUIET)

pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(PANGO REQUIRED IMPORTED_TARGET pangocairo)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(GDKPIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
pkg_check_modules(SDL2PC REQUIRED IMPORTED_TARGET sdl2)
# The desktop window shows its pictures through SDL's X11 connection (Xlib, shared memory).
pkg_check_modules(X11PC REQUIRED IMPORTED_TARGET x11 xext)
# Its tests send the server input as a person's mouse and keys do (XTest).
pkg_check_modules(XTSTPC REQUIRED IMPORTED_TARGET xtst)
pkg_check_modules(AMRNB REQUIRED IMPORTED_TARGET opencore-amrnb)
pkg_check_modules(SPANDSP REQUIRED IMPORTED_TARGET spandsp)
pkg_check_modules(ESPEAK REQUIRED IMPORTED_TARGET espeak-ng)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET
  libavformat libavcodec libavutil libswscale libswresample libavfilter)
pkg_check_modules(CPPHTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

# Libraries without pkg-config files.
add_library(fl_mbedtls INTERFACE)
target_link_libraries(fl_mbedtls INTERFACE mbedtls mbedx509 mbedcrypto)
add_library(fl_resample INTERFACE)
target_link_libraries(fl_resample INTERFACE resample)
add_library(fl_bcg729 INTERFACE)
target_link_libraries(fl_bcg729 INTERFACE bcg729)
add_library(fl_asio INTERFACE)
# ASIO_DISABLE_STD_ALIGNED_ALLOC: Asio picks aligned_alloc/free or new/delete by a libstdc++
# macro that is only defined once a standard header came first, so two files could pair
# new with free (AddressSanitizer stops on it). One choice everywhere.
target_compile_definitions(fl_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED
  ASIO_DISABLE_STD_ALIGNED_ALLOC)
target_link_libraries(fl_asio INTERFACE Threads::Threads)
add_library(fl_date_tz INTERFACE)
target_compile_definitions(fl_date_tz INTERFACE USE_OS_TZDB=1)
target_link_libraries(fl_date_tz INTERFACE date-tz)
add_library(fl_rapidjson INTERFACE)
target_compile_definitions(fl_rapidjson INTERFACE RAPIDJSON_HAS_STDSTRING=1)
