#!/bin/bash
# Runs one Windows program under Wine (tools/win32/wine-run.sh) on a private Xvfb: programs with
# windows, even hidden ones, need Wine's display driver.
#
#   WINEPREFIX=/path/to/prefix tools/win32/wine-display-run.sh program.exe [arguments...]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
exec "$here/../tarvo/lab-display.sh" env -u QT_QPA_PLATFORM "$here/wine-run.sh" "$@"
