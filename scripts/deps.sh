#!/bin/sh
# Installs the Debian 12 packages that are missing:
#   sh scripts/deps.sh        what building and running the console needs
#   sh scripts/deps.sh test   that, and the test tools
# Run it as your own user: only the installation itself runs as root, through
# sudo (as root, apt-get runs directly).
set -e
PACKAGES="build-essential cmake ninja-build ccache pkg-config
  libwxgtk3.2-dev libjpeg-dev libsqlite3-dev libsqlitecpp-dev libusb-1.0-0-dev libudev-dev libssl-dev
  libpcsclite-dev librsvg2-common fonts-dejavu-core
  gsoap libgsoap-dev libcurl4-openssl-dev libwxgtk-media3.2-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good"
# gsoap and libgsoap-dev: the camera storage client's SOAP binding; libcurl: the
# cameras' HTTP interface; wx media and GStreamer: recorded clips' playback.
# librsvg2-common draws the desktop theme's SVG icons (the busy spinner among them).
# openbox: the window manager of the window tests of focus and modality.
if [ "$1" = "test" ]; then
  PACKAGES="$PACKAGES googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev xvfb xauth xdotool openbox"
fi
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "These packages are missing:$missing" >&2
    echo "Installing them needs root: install sudo, or run 'su -c \"sh scripts/deps.sh${1:+ $1}\"' once." >&2
    exit 1
  fi
  SUDO=sudo
  echo "Installing the missing packages with sudo:$missing"
fi
$SUDO apt-get update
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
