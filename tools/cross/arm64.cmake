# 64-bit arm (Raspberry Pi 3 and later with a 64-bit system, industrial arm64 gateways).
set(FUSE_CROSS_TRIPLET aarch64-linux-gnu)
set(FUSE_CROSS_PROCESSOR aarch64)
set(FUSE_DEB_ARCH arm64)
set(FUSE_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain.cmake)
