#!/usr/bin/env bash
# The unattended run: builds the program's soak tool and the drive simulator, starts the
# simulator with noise and dropped answers (rates the link's retries recover from), and
# runs ordalis-soak against it for MINUTES (default 60) with the status monitor, the
# parameter window and the oscilloscope in continuous capture open. One line of figures a
# minute, then RSS growth, totals and a verdict; the exit code is the tool's.
#   ORDALIS_BUILD_DIR   build folder (default build)
#   ORDALIS_SOAK_FAULTS the simulator's --fault list (default noise=0.005,drop=0.01)
#   ORDALIS_SOAK_ARGS   more arguments for ordalis-soak (e.g. "--interval 10")
set -euo pipefail
cd "$(dirname "$0")/.."
MINUTES="${1:-60}"
BUILD="${ORDALIS_BUILD_DIR:-build}"
FAULTS="${ORDALIS_SOAK_FAULTS:-noise=0.005,drop=0.01}"
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$BUILD" -j "$(nproc)" --target ordalis-soak ordalis-drive-sim
RUN_DIR=$(mktemp -d /tmp/ordalis-soak.XXXXXX)
LINK="$RUN_DIR/ttyDRIVE"
"$BUILD"/bin/ordalis-drive-sim --link "$LINK" --drive 1:LQ340 --pace --fault "$FAULTS" --seed "${ORDALIS_SOAK_SEED:-1}" \
  > "$RUN_DIR/sim.out" 2>&1 &
SIM=$!
trap 'kill "$SIM" 2>/dev/null; wait "$SIM" 2>/dev/null; rm -rf "$RUN_DIR"' EXIT
for _ in $(seq 1 100); do grep -q '^ready' "$RUN_DIR/sim.out" 2>/dev/null && break; sleep 0.05; done
if ! grep -q '^ready' "$RUN_DIR/sim.out"; then cat "$RUN_DIR/sim.out" >&2; exit 1; fi
echo "soak: $MINUTES min, simulator LQ340 at address 1, faults $FAULTS, $(date -u '+%F %T') UTC"
status=0
# shellcheck disable=SC2086
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$BUILD"/bin/ordalis-soak --link "$LINK" --minutes "$MINUTES" \
  ${ORDALIS_SOAK_ARGS:-} || status=$?
if ! kill -0 "$SIM" 2>/dev/null; then
  echo "soak: the simulator ended during the run:" >&2
  cat "$RUN_DIR/sim.out" >&2
  status=1
fi
exit "$status"
