# 32-bit x86 Linux with the host's g++ (-m32, from g++-multilib), linked
# statically and run through qemu-i386: the pure logic then runs with a 32-bit
# size_t and pointers, as in the 32-bit Windows deliverables, on a kernel that
# cannot start 32-bit programs itself. No binfmt handler is needed: CTest and
# gtest_discover_tests put the emulator in front of every test program.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32 -static")
# The 64-bit GoogleTest and Benchmark of /usr/lib must not be found.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
find_program(LUMARO_QEMU_I386 qemu-i386 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${LUMARO_QEMU_I386})
