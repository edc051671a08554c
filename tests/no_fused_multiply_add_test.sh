#!/usr/bin/env bash
# The network's library holds no fused multiply-add: its vector kernels are
# built for AVX2 and AVX-512, whose instruction sets have them, and one fused
# a * b + c would round once where the scalar code rounds twice.
#   no_fused_multiply_add_test.sh LIBRARY_OR_OBJECT...
set -euo pipefail
command -v objdump > /dev/null || { echo "no objdump: skipped"; exit 77; }
status=0
for file in "$@"; do
    listing=$(objdump -d --no-show-raw-insn "$file")
    # Not a vacuous pass: the listing has the kernels' multiplications.
    if ! grep -qE $'\tv?mulp[sd]\\s' <<< "$listing"; then
        echo "no vector multiplication in $file: is it the right file?"; status=1
    fi
    fused=$(grep -cE $'\tv?f(n)?m(add|sub)[0-9]{3}' <<< "$listing" || true)
    if [[ $fused -ne 0 ]]; then
        echo "$fused fused multiply-adds in $file:"
        grep -E $'\tv?f(n)?m(add|sub)[0-9]{3}' <<< "$listing" | head -5
        status=1
    fi
done
exit $status
