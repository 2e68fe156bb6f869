# How the product's Windows programs are built, for the product itself and
# for the benchmark's programs that must compare like with like.
#
# qf_windows_product: the wide-character Windows API of Windows XP, and
# neither exceptions nor RTTI. Without them the static runtime brings no
# threading library, whose imports Windows XP lacks; and with nothing to
# unwind, no unwind tables (they were a sixth of the executable). Optimised
# for size: the program is downloaded and waits on Windows, not on its own
# code, and -O3's unrolled and inlined copies cost more bytes than they save
# time. Each
# function and datum in a section of its own, so that a product executable's
# link can drop what it never calls of the engine it shares with the
# package's custom actions.
add_library(qf_windows_product INTERFACE)
target_compile_definitions(qf_windows_product INTERFACE
    UNICODE _UNICODE WINVER=0x0501 _WIN32_WINNT=0x0501)
target_compile_options(qf_windows_product INTERFACE
    -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-asynchronous-unwind-tables -Os
    -ffunction-sections -fdata-sections)

# A product executable: loads on Windows XP (subsystem 5.01), needs no MinGW
# DLL, is stripped, carries no link time stamp and nothing unused. Kept out
# of the interface above: a static library passes its interface's link
# options on to every program that links it, the test programs too.
set(QF_PRODUCT_LINK_OPTIONS
    -municode -static -static-libgcc -static-libstdc++ -s
    -Wl,--subsystem,windows:5.01 -Wl,--major-os-version,5 -Wl,--minor-os-version,1
    -Wl,--no-insert-timestamp -Wl,--build-id=none -Wl,--gc-sections)
