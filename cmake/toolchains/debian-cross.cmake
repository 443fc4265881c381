# Shared part of the cross toolchains: LX_TRIPLET names the target.
set(CMAKE_C_COMPILER ${LX_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${LX_TRIPLET}-g++)
set(CMAKE_STRIP ${LX_TRIPLET}-strip CACHE FILEPATH "")

# Headers and libraries of the target come from the multiarch folders; the
# build's own programs (scdoc, qemu) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${LX_TRIPLET})
set(CMAKE_LIBRARY_ARCHITECTURE ${LX_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# pkg-config and the library search must never hand back the host's copies.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${LX_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
execute_process(COMMAND dpkg-architecture -qDEB_HOST_MULTIARCH OUTPUT_VARIABLE _lx_host_multiarch
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(_lx_host_multiarch AND NOT _lx_host_multiarch STREQUAL LX_TRIPLET)
  list(APPEND CMAKE_IGNORE_PATH /usr/lib/${_lx_host_multiarch} /lib/${_lx_host_multiarch})
endif()

# Tests (and their discovery at build time) run under user-mode emulation.
string(REGEX REPLACE "-.*" "" _lx_qemu_arch ${LX_TRIPLET})
if(_lx_qemu_arch STREQUAL "arm")
  set(_lx_qemu qemu-arm)
else()
  set(_lx_qemu qemu-${_lx_qemu_arch})
endif()
find_program(LX_QEMU ${_lx_qemu})
# The loader of the cross sysroot must load that sysroot's C library and not
# the multiarch one (a different build with a different private interface):
# LD_LIBRARY_PATH=/lib is looked up beneath the sysroot first.
if(LX_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LX_QEMU} -L /usr/${LX_TRIPLET} -E LD_LIBRARY_PATH=/lib)
endif()
