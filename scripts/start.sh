#!/bin/sh
# Installs what is missing, builds an optimised console and starts it on its
# embedded default store (under $XDG_DATA_HOME/varnek-ostrel/ or
# ~/.local/share/varnek-ostrel/, or the file that OSTREL_STORE names).
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTREL_TESTS=OFF
cmake --build build/release --parallel
exec build/release/bin/ostrel "$@"
