#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_packages $RUN_PACKAGES
build_main
exec "$ROOT/build/app/TarvolinHost" "$@"
