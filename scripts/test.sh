#!/usr/bin/env bash
# Builds everything and runs every test: the full build, the core modules under
# AddressSanitizer and UndefinedBehaviorSanitizer, and a short fuzzing run of the readers.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

scripts/build.sh build
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs")

scripts/build.sh build-asan -DORBASEL_SANITIZE=ON -DORBASEL_UI=OFF -DORBASEL_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
(cd build-asan && ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
   QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs")

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DORBASEL_FUZZ=ON -DORBASEL_UI=OFF -DORBASEL_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake --build build-fuzz --target fuzz_icon fuzz_emf fuzz_wmf fuzz_bmp fuzz_jpeg
(cd build-fuzz && UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 QT_QPA_PLATFORM=offscreen \
   ctest --output-on-failure -L fuzz)
