#!/usr/bin/env bash
# Checks that includes point down the layers only:
#   state -> frame -> data -> net -> train, evaluate -> app
# A file may include headers of its own folder and of the folders below it;
# train and evaluate stand side by side and do not include each other. Outside
# app/qt no file includes a Qt header.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A rank=([state]=0 [frame]=1 [data]=2 [net]=3 [train]=4 [evaluate]=4 [app]=5)
failed=0
while IFS= read -r file; do
  folder=${file%%/*}
  while IFS= read -r line; do
    included=${line#*\"}
    included=${included%%\"*}
    target=${included%%/*}
    [ -n "${rank[$target]:-}" ] || continue
    if [ "$target" != "$folder" ] && [ "${rank[$target]}" -ge "${rank[$folder]}" ]; then
      echo "$file includes $included: $folder may not include from $target"
      failed=1
    fi
  done < <(grep -E '^\s*#\s*include\s+"' "$file" || true)
  if [[ $file != app/qt/* ]] && grep -qE '^\s*#\s*include\s+<Q' "$file"; then
    echo "$file includes a Qt header outside app/qt"
    failed=1
  fi
done < <(git ls-files -- 'state/*' 'frame/*' 'data/*' 'net/*' 'train/*' 'evaluate/*' 'app/*' | grep -E '\.(h|cpp)$')

if [ "$failed" -ne 0 ]; then
  echo "layout check failed: see the order above"
  exit 1
fi
echo "layout check: every include points down"
