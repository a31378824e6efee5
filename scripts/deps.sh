#!/bin/sh
# Installs what building, running and testing the console needs on Debian 12.
set -e
PACKAGES="build-essential cmake ninja-build ccache pkg-config git
  libwxgtk3.2-dev libsqlite3-dev libsqlitecpp-dev
  libusb-1.0-0-dev libudev-dev libcurl4-openssl-dev libssl-dev gsoap libgsoap-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth fonts-dejavu-core"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
fi
