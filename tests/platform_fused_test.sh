#!/usr/bin/env bash
# scripts/platform/fused_instructions.sh, the cross-builds' check that no
# multiply-add is fused: objects built with every fused instruction that GCC
# emits for ARM64 and for x86-64 with FMA are each named, and the same code
# built with -ffp-contract=off, as the project builds, passes.
#
# Exit status 77 (skipped) without the two cross-compilers.
set -uo pipefail
check=$(cd "$(dirname "$0")/.." && pwd)/scripts/platform/fused_instructions.sh
for tool in aarch64-linux-gnu-gcc aarch64-linux-gnu-objdump x86_64-w64-mingw32-gcc objdump; do
    command -v "$tool" > /dev/null || { echo "skipped: no $tool"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
failed=0

# One function per instruction, each in an object of its own: the loops, whose
# arrays do not overlap, hold only the vector one.
kinds=(madd msub nmadd nmsub mla mls)
cat > "$work/fused.c" <<'C'
#if KIND == 0
double f(double a, double b, double c) { return a * b + c; }
#elif KIND == 1
double f(double a, double b, double c) { return c - a * b; }
#elif KIND == 2
double f(double a, double b, double c) { return -(a * b) - c; }
#elif KIND == 3
double f(double a, double b, double c) { return a * b - c; }
#elif KIND == 4
void f(float *restrict x, const float *restrict y, float k) { for (int i = 0; i < 64; ++i) x[i] += k * y[i]; }
#else
void f(float *restrict x, const float *restrict y, float k) { for (int i = 0; i < 64; ++i) x[i] -= k * y[i]; }
#endif
C
for contract in fast off; do
    for k in "${!kinds[@]}"; do
        mkdir -p "$work/$contract/arm" "$work/$contract/windows"
        aarch64-linux-gnu-gcc -std=c99 -O3 -ffp-contract=$contract -DKIND="$k" -c "$work/fused.c" \
            -o "$work/$contract/arm/${kinds[$k]}.o"
        x86_64-w64-mingw32-gcc -std=c99 -O3 -mfma -ffp-contract=$contract -DKIND="$k" -c "$work/fused.c" \
            -o "$work/$contract/windows/${kinds[$k]}.obj"
    done
done

status=0
bash "$check" "$work/fast/arm" "$work/fast/windows" > "$work/fast.txt" || status=$?
if [[ $status == 1 ]]; then echo "ok: fused objects fail the check"; else echo "FAILED: status $status with fused objects" >&2; failed=1; fi
for kind in "${kinds[@]}"; do
    for object in "arm/$kind.o" "windows/$kind.obj"; do
        if grep -qxF "fused multiply-add in $work/fast/$object" "$work/fast.txt"; then
            echo "ok: $object named"
        else
            echo "FAILED: $object, built with fused instructions, is not named" >&2; failed=1
        fi
    done
done

status=0
bash "$check" "$work/off/arm" "$work/off/windows" > "$work/off.txt" || status=$?
if [[ $status == 0 ]] && [[ $(cat "$work/off.txt") == "none in 6 ARM64 and 6 Windows objects" ]]; then
    echo "ok: -ffp-contract=off passes"
else
    echo "FAILED: -ffp-contract=off: status $status, $(cat "$work/off.txt")" >&2; failed=1
fi
exit $failed
