#!/usr/bin/env bash
# Checks that includes point down the layers only:
#   state -> frame -> data -> net -> train, evaluate -> app -> app/record
#     -> the three programs: app/qt (the window), app/runner (quorbel-run) and
#        app/export (quorbel-export)
# A file may include headers of its own folder and of the folders below it.
# Folders of one rank stand side by side and include nothing of each other:
# train and evaluate, and the three programs, none of which includes another.
# Outside app/qt no file includes a Qt header.
#   scripts/check-layout.sh          the files git knows
#   scripts/check-layout.sh FILE...  these files (paths from the project folder)
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A rank=([state]=0 [frame]=1 [data]=2 [net]=3 [train]=4 [evaluate]=4 [app]=5 [app/record]=6
                 [app/qt]=7 [app/runner]=7 [app/export]=7)

# The layer a path lies in: app/ has layers of its own one folder down.
layer_of() {
  local path=$1 top=${1%%/*}
  if [ "$top" = app ]; then
    local rest=${path#app/}
    local sub=${rest%%/*}
    if [ "$sub" != "$rest" ] && [ -n "${rank[app/$sub]:-}" ]; then
      echo "app/$sub"
      return
    fi
  fi
  echo "$top"
}

if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files -- 'state/*' 'frame/*' 'data/*' 'net/*' 'train/*' 'evaluate/*' 'app/*' |
                       grep -E '\.(h|cpp|inc)$')
fi

failed=0
for file in "${files[@]}"; do
  folder=$(layer_of "$file")
  [ -n "${rank[$folder]:-}" ] || continue
  while IFS= read -r line; do
    included=${line#*\"}
    included=${included%%\"*}
    target=$(layer_of "$included")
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
done

if [ "$failed" -ne 0 ]; then
  echo "layout check failed: see the order above"
  exit 1
fi
echo "layout check: every include points down"
