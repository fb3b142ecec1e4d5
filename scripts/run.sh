#!/usr/bin/env bash
# The main command: builds the panel script and zorv-host natively and plays the
# panel script's whole job in the simulated host. Extra arguments go to
# `zorv-host run` (a scenario file, --state, --path P, --format json, ...).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh native
cmake --preset native >/dev/null
cmake --build --preset native --target zorv-host panel_script >/dev/null
exec build/native/bin/zorv-host run build/native/bin/panel_script.so "$@"
