#!/bin/sh
# Runs a Windows program under Wine for CTest; scripts/wine-env.sh sets up the prefix.
: "${WINEPREFIX:?set WINEPREFIX (source scripts/wine-env.sh and call wine_up)}"
export WINEDEBUG="${WINEDEBUG:--all,err+module}"
exec wine "$@"
