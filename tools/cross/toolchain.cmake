# Cross-building for an arm gateway with Debian's cross compilers and Debian's arm libraries
# installed beside the host's (multi-arch). Included by arm64.cmake and armhf.cmake, which set
# FUSE_CROSS_TRIPLET, FUSE_CROSS_PROCESSOR, FUSE_DEB_ARCH and FUSE_CROSS_QEMU first.
# FUSE_CROSS_ROOT names a folder with the target's prometheus-cpp and civetweb unpacked from
# their packages (make package ARCH=... fills it): their development packages cannot be
# installed for a second architecture, since civetweb is not multi-arch.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${FUSE_CROSS_PROCESSOR})
set(CMAKE_C_COMPILER ${FUSE_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${FUSE_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${FUSE_CROSS_TRIPLET})
# try_compile projects read this file again and need the folder too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES FUSE_CROSS_ROOT)

set(CMAKE_FIND_ROOT_PATH / ${FUSE_CROSS_ROOT})
set(CMAKE_PREFIX_PATH /usr/lib/${FUSE_CROSS_TRIPLET}/cmake ${FUSE_CROSS_ROOT}/usr/lib/${FUSE_CROSS_TRIPLET}/cmake)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# moc, uic, rcc and lrelease are the host's.
set(QT_HOST_PATH /usr)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${FUSE_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
# ctest runs the arm test programs under qemu-user, with the arm libraries found through
# their multi-arch folders (no binfmt needed).
set(CMAKE_CROSSCOMPILING_EMULATOR ${FUSE_CROSS_QEMU})
