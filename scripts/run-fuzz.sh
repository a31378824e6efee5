#!/bin/sh
# Runs every fuzz target of a fuzz build for a bounded number of runs over its
# seed corpus. Usage: run-fuzz.sh <fuzz build folder> [runs]
# A target's own <name>.runs file (written by the build) lowers its count; its
# <name>.max_len file sets its input size (4096 bytes otherwise).
set -e
BUILD=${1:-build/fuzz}
RUNS=${2:-20000}
count=0
for target in "$BUILD"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target" | sed 's/^fuzz_//')
  corpus="$BUILD/corpus/$name"
  rm -rf "$corpus"
  mkdir -p "$corpus"
  if [ -x "$BUILD/fuzz/seeds_$name" ]; then
    "$BUILD/fuzz/seeds_$name" "$corpus"
  fi
  runs=$RUNS
  if [ -f "$BUILD/fuzz/$name.runs" ] && [ "$(cat "$BUILD/fuzz/$name.runs")" -lt "$runs" ]; then
    runs=$(cat "$BUILD/fuzz/$name.runs")
  fi
  max_len=4096
  if [ -f "$BUILD/fuzz/$name.max_len" ]; then
    max_len=$(cat "$BUILD/fuzz/$name.max_len")
  fi
  echo "fuzz $name: $runs runs"
  "$target" -runs="$runs" -seed=1 -max_len="$max_len" -print_final_stats=0 "$corpus" 2>"$BUILD/fuzz/$name.log" || {
    tail -50 "$BUILD/fuzz/$name.log"; echo "fuzz target $name failed"; exit 1; }
  count=$((count + 1))
done
echo "fuzz: $count targets clean"
