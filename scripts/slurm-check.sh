#!/usr/bin/env bash
# Starts a one-node Slurm cluster on this machine (munged, slurmctld and slurmd
# from a configuration written into a scratch folder, as root), submits the
# README's job array unchanged on a short sweep, waits for it, and checks that
# every task wrote its JSON and that every CSV row's fingerprints equal those of
# the same run made directly. Everything it started is stopped when it ends,
# however it ends.
#   scripts/slurm-check.sh [BUILD_DIR]           default: build/release
# Installs Debian's slurm-wlm and munge when missing. On a machine run by
# systemd, installing them also starts the system's own munge and Slurm services.
set -euo pipefail
say() { echo "slurm-check: $*" >&2; }
[ "$(id -u)" -eq 0 ] || { say "run it as root: the daemons run as root, with no slurm or munge user"; exit 1; }
bash "$(dirname "$0")/install-deps.sh" slurm-wlm munge

source "$(dirname "$0")/sweep-check-setup.sh"
cluster="$work/slurm"
mkdir -p "$cluster/state" "$cluster/spool" "$cluster/munge" "$cluster/munge-key"
# munged wants its socket's folders open to all, its key's folder to no one.
chmod 755 "$work" "$cluster" "$cluster/munge"
chmod 700 "$cluster/munge-key"
pids=()

stop_all() {
  local status=$?
  if [ -f "$cluster/slurm.conf" ] && [ ${#pids[@]} -gt 1 ]; then
    scancel --quiet --user=root --full 2>/dev/null || true
  fi
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  done
  # A job step outlives a killed slurmd; it carries this cluster's SLURM_CONF.
  for environ in /proc/[0-9]*/environ; do
    if grep -qzx "SLURM_CONF=$cluster/slurm.conf" "$environ" 2>/dev/null; then
      pid=${environ#/proc/}; pid=${pid%/environ}
      [ "$pid" != $$ ] && [ "$pid" != "$BASHPID" ] && kill -KILL "$pid" 2>/dev/null || true
    fi
  done
  if [ $status -eq 0 ]; then rm -rf "$work"; else say "failed; the daemons' logs and the sweep are in $work"; fi
}
trap stop_all EXIT
trap 'exit 1' INT TERM

wait_for() {  # wait_for SECONDS WHAT COMMAND...: COMMAND succeeds while every daemon lives
  local seconds=$1 what=$2 pid; shift 2
  for _ in $(seq $((seconds * 5))); do
    for pid in "${pids[@]}"; do
      kill -0 "$pid" 2>/dev/null || { say "a daemon (pid $pid) ended while waiting for $what"; return 1; }
    done
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  say "$what did not happen within $seconds s"; return 1
}

# munge, with a key of its own and its socket in the scratch folder.
mungekey --create --keyfile="$cluster/munge-key/munge.key"
munged --foreground --socket="$cluster/munge/munge.socket" --key-file="$cluster/munge-key/munge.key" \
  --pid-file="$cluster/munge/munged.pid" --log-file="$cluster/munge/munged.log" \
  --seed-file="$cluster/munge/munged.seed" > "$cluster/munge/munged.out" 2>&1 &
pids+=($!)
wait_for 10 "munged answering" sh -c "munge -n --socket='$cluster/munge/munge.socket' | unmunge --socket='$cluster/munge/munge.socket'" ||
  { tail -n 20 "$cluster/munge/munged.log" >&2 || true; exit 1; }

# Two free TCP ports on the loopback interface.
read -r ctld_port node_port < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*(x.getsockname()[1] for x in s))')

node="$(hostname -s)"
cpus="$(nproc)"
memory_mb=$(( $(awk '/^MemTotal:/ {print $2}' /proc/meminfo) / 1024 * 3 / 4 ))
cat > "$cluster/slurm.conf" <<CONF
ClusterName=quorbel-check
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$node_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$cluster/munge/munge.socket
CredType=cred/munge
StateSaveLocation=$cluster/state
SlurmdSpoolDir=$cluster/spool/%n
SlurmctldPidFile=$cluster/slurmctld.pid
SlurmdPidFile=$cluster/slurmd.pid
SlurmctldLogFile=$cluster/slurmctld.log
SlurmdLogFile=$cluster/slurmd.log
# No cgroups: processes are tracked by their parent chain, tasks are not bound.
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
SchedulerType=sched/backfill
MpiDefault=none
ReturnToService=2
MinJobAge=600
NodeName=$node NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=$memory_mb State=UNKNOWN
PartitionName=check Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF="$cluster/slurm.conf"

slurmctld -D -f "$SLURM_CONF" > "$cluster/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D -N "$node" -f "$SLURM_CONF" > "$cluster/slurmd.out" 2>&1 &
pids+=($!)
node_idle() { sinfo -h -n "$node" -o %t | grep -qx idle; }
if ! wait_for 30 "the node becoming idle" node_idle; then
  for log in slurmctld slurmd; do say "$log:"; tail -n 15 "$cluster/$log.log" "$cluster/$log.out" >&2 || true; done
  exit 1
fi
say "cluster up: node $node, $cpus CPUs, ${memory_mb} MB"

# The README's job script and submission, unchanged; the sweep is ours.
bash "$repo/scripts/readme-block.sh" slurm-sbatch > quorbel-sweep.sbatch
submitted="$(bash -euo pipefail -c "$(bash "$repo/scripts/readme-block.sh" slurm-submit)")"
echo "$submitted"
job="$(sed -n 's/^Submitted batch job \([0-9]*\)$/\1/p' <<< "$submitted")"
[ -n "$job" ] || { say "sbatch did not submit the job"; exit 1; }
job_ended() { [ -z "$(squeue -h -j "$job" -o %i 2>/dev/null)" ]; }
wait_for 600 "the end of job $job" job_ended
states="$(scontrol -o show job "$job" | sed -n 's/.*ArrayTaskId=\([0-9]*\) .*JobState=\([A-Z_]*\) .*ExitCode=\([0-9:]*\) .*/\1 \2 \3/p')"
echo "$states" | sed 's/^/task /'
if [ "$(grep -c ' COMPLETED 0:0$' <<< "$states")" -ne "$(wc -l < runs.txt)" ]; then
  say "not every task completed with exit code 0"; tail -n 5 logs/*.log >&2 || true; exit 1
fi

bash -euo pipefail -c "$(bash "$repo/scripts/readme-block.sh" slurm-gather)"
python3 scripts/check-sweep.py sweep.txt results sweep.csv
say "the README's Slurm job array gave $(wc -l < runs.txt) runs equal to direct runs"
