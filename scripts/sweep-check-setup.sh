# Sourced by the sweep checks (parallel-check.sh, slurm-check.sh) with the build
# folder as $1. Makes a scratch folder that stands for a researcher's machine: a
# home with MNIST in ~/quorbel-data, the programs of that build first on PATH,
# and a project folder (the current directory afterwards) holding scripts/ and a
# short sweep in sweep.txt. Sets $repo and $work; the caller removes $work.
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$repo/build/release}" && pwd)"
[ -x "$build/app/runner/quorbel-run" ] || { echo "no quorbel-run in $build: build first" >&2; exit 1; }
mnist="$(bash "$repo/scripts/find-mnist.sh")"

work="$(mktemp -d "${TMPDIR:-/tmp}/quorbel-sweep.XXXXXX")"
trap 'rm -rf "$work"' EXIT   # until the caller sets its own
export HOME="$work/home"
export PATH="$build/app/runner:$build/data:$PATH"
export QUORBEL_TPATTERN="$build/data/quorbel-tpattern"
mkdir -p "$HOME" "$work/project"
bash "$repo/scripts/get-mnist.sh" --from "$mnist" "$HOME/quorbel-data" > "$work/get-mnist.log"
ln -s "$repo/scripts" "$work/project/scripts"
cd "$work/project"

# Two values of P times two seeds, one short epoch, the quick test only; a
# comment and an empty line, which the recipes skip.
{
  echo "# P and seed, one epoch"
  for P in 5 10; do for seed in 1 2; do
    echo "--P $P --seed $seed --epochs 1 --algorithms 3"
    if [ "$P$seed" = 52 ]; then echo; fi
  done; done
} > sweep.txt
