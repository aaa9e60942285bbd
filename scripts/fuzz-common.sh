# Shared by scripts/fuzz.sh and scripts/fuzz-long.sh (sourced, run from the top of the tree): the
# targets, the options each needs, the build and the sanitizer settings.
# clang 16: libstdc++'s std::expected needs conditionally trivial special members, which clang 14
# lacks; clang 16 has them but does not announce them, hence the __cpp_concepts define.

fuzz_build_dir=${BREVO_FUZZ_DIR:-build-fuzz}
fuzz_targets=(loadproviders template cutting archives registry journal)

# The options of one target beyond the common ones.
fuzz_options() {
    case "$1" in
    loadproviders) echo -dict=fuzz/settings.dict ;;
    cutting) echo -max_len=1024 ;; # the part-by-part rule it is checked against is quadratic
    archives) echo -dict=fuzz/archives.dict ;;
    registry) echo -dict=fuzz/registry.dict ;;
    esac
}

fuzz_build() {
    CC=clang-16 CXX=clang++-16 cmake -S . -B "$fuzz_build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DBREVO_FUZZ=ON -DBREVO_SANITIZE=ON -DBREVO_TESTS=OFF -DBREVO_BENCH=OFF \
        -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link -D__cpp_concepts=202002L -Wno-macro-redefined" >/dev/null
    local t names=()
    for t in "${fuzz_targets[@]}"; do names+=("fuzz_$t"); done
    cmake --build "$fuzz_build_dir" -j "${FUZZ_BUILD_JOBS:-$(nproc)}" --target "${names[@]}" fuzz_seeds
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp}
    mkdir -p "$fuzz_build_dir/artifacts"
}
