# 32-bit arm with hardware floating point (Raspberry Pi OS 32-bit, Revolution Pi).
set(FUSE_CROSS_TRIPLET arm-linux-gnueabihf)
set(FUSE_CROSS_PROCESSOR arm)
set(FUSE_DEB_ARCH armhf)
set(FUSE_CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain.cmake)
