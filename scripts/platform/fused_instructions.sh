#!/usr/bin/env bash
# The fused multiply-adds in the objects of the two cross-builds: each rounds
# a * b + c once where the program rounds twice, so none may appear. aarch64 GCC
# fuses unless -ffp-contract=off; x86-64 does once FMA is enabled.
#
#   scripts/platform/fused_instructions.sh ARM64_BUILD WINDOWS_BUILD
#
# Names every object (*.o of ARM64_BUILD, *.obj of WINDOWS_BUILD) that holds
# one; exit status 1 when there is any, else 0 with the number of objects read.
set -euo pipefail
[[ $# -eq 2 ]] || { echo "usage: $0 ARM64_BUILD WINDOWS_BUILD" >&2; exit 2; }
fused=0 arm=0 windows=0
while IFS= read -r object; do
    arm=$((arm + 1))
    if aarch64-linux-gnu-objdump -d "$object" | grep -qE $'\t(fmadd|fmsub|fnmadd|fnmsub|fmla|fmls|fmlal|fmlsl)\s'; then
        echo "fused multiply-add in $object"; fused=1
    fi
done < <(find "$1" -name '*.o')
while IFS= read -r object; do
    windows=$((windows + 1))
    if objdump -d "$object" | grep -qE $'\tv?f(n)?m(add|sub)[0-9]{3}'; then
        echo "fused multiply-add in $object"; fused=1
    fi
done < <(find "$2" -name '*.obj')
[[ $fused -eq 0 ]] || exit 1
echo "none in $arm ARM64 and $windows Windows objects"
