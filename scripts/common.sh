# Shared by run.sh and test.sh: installs what is missing from Debian 12.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

RUN_PACKAGES="build-essential cmake ninja-build qtbase5-dev qtbase5-dev-tools libqt5serialport5-dev
 libqt5sql5-sqlite qtmultimedia5-dev libqcustomplot-dev libssl-dev libcurl4-openssl-dev zlib1g-dev
 libmodbus-dev fonts-noto-cjk"
TEST_PACKAGES="$RUN_PACKAGES clang libclang-rt-14-dev xvfb xauth python3-pyftpdlib"

ensure_packages() {
    local missing=()
    for p in $*; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing: ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq
        apt-get install -y -qq --no-install-recommends "${missing[@]}"
    else
        echo "Missing Debian packages. Install them with:"
        echo "  sudo apt-get install -y ${missing[*]}"
        exit 1
    fi
}

build_main() {
    cmake -S "$ROOT" -B "$ROOT/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$ROOT/build" -j"$(nproc)"
}
