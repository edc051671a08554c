#!/usr/bin/env bash
# Prints the code block of README.md that follows the line "<!-- block: NAME -->",
# without its fences, so that checks run the README's own text.
#   scripts/readme-block.sh NAME [MARKDOWN_FILE]
set -euo pipefail
name=${1:?usage: $0 NAME [MARKDOWN_FILE]}
file=${2:-"$(dirname "$0")/../README.md"}
awk -v marker="<!-- block: $name -->" '
  $0 == marker { found = 1; next }
  found == 1 && /^```/ { found = 2; next }
  found == 2 && /^```/ { done = 1; exit }
  found == 2 { print }
  END { exit done ? 0 : 1 }
' "$file" || { echo "readme-block: no block \"$name\" in $file" >&2; exit 1; }
