# Flags shared by every target of the project.
#
# Results must be the exact single-precision arithmetic the effect's
# operations are written in, identical on every build: no contraction of
# a*b+c into fused multiply-adds and never fast-math.

set(VANTREL_SANITIZE "" CACHE STRING "Sanitizers to build with (e.g. address;undefined or thread)")

add_library(vantrel_options INTERFACE)
target_compile_features(vantrel_options INTERFACE cxx_std_20)
target_compile_options(vantrel_options INTERFACE
    -Wall -Wextra -Wpedantic
    -ffp-contract=off -fno-fast-math
    $<$<COMPILE_LANGUAGE:CXX>:-fno-strict-aliasing>)

if(VANTREL_SANITIZE)
    list(JOIN VANTREL_SANITIZE "," _vantrel_san)
    target_compile_options(vantrel_options INTERFACE
        -fsanitize=${_vantrel_san} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(vantrel_options INTERFACE -fsanitize=${_vantrel_san})
endif()

# Fuzzing builds instrument the whole effect for coverage; the fuzz targets
# themselves link libFuzzer's driver (fuzz/CMakeLists.txt).
option(VANTREL_FUZZ "Build the libFuzzer targets (clang)" OFF)
if(VANTREL_FUZZ)
    target_compile_options(vantrel_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
