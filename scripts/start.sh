#!/bin/sh
# Installs what is missing (sudo only for that), builds an optimised console
# and starts it on its embedded default store (under $XDG_DATA_HOME/varnek-ostrel/
# or ~/.local/share/varnek-ostrel/, or the file that OSTREL_STORE names).
# Run it as your own user: the console keeps its store, settings and window
# layout in that user's folders and must not run as root.
set -e
cd "$(dirname "$0")/.."
if [ "$(id -u)" -eq 0 ]; then
  echo "Do not run the console as root: run 'sh scripts/start.sh' as your own user." >&2
  echo "The script asks sudo for the package installation only." >&2
  exit 1
fi
sh scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTREL_TESTS=OFF
cmake --build build/release --parallel
exec build/release/bin/ostrel "$@"
