# Initial cache (cmake -C) for a 32-bit x86 build on a 64-bit Debian host: g++'s multilib and the
# multiarch :i386 libraries. The result runs natively, so configure checks run as usual.
set(CMAKE_CXX_COMPILER g++ CACHE STRING "")
# The kernel's asm/ headers come only in the 64-bit folder; they choose by __i386__ themselves.
set(CMAKE_CXX_FLAGS "-m32 -idirafter /usr/include/x86_64-linux-gnu" CACHE STRING "")
set(CMAKE_EXE_LINKER_FLAGS "-m32" CACHE STRING "")
set(CMAKE_SHARED_LINKER_FLAGS "-m32" CACHE STRING "")
set(CMAKE_MODULE_LINKER_FLAGS "-m32" CACHE STRING "")
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu CACHE STRING "")
set(CMAKE_PREFIX_PATH /usr/lib/i386-linux-gnu/cmake CACHE STRING "")
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)
