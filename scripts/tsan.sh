#!/usr/bin/env bash
# ThreadSanitizer run: builds the drive simulator, the command-line tool and the tests
# that use threads or the simulator in build-tsan (gcc -fsanitize=thread), runs them, and
# fails when a test fails or any process (the simulator and the tool included, which the
# tests start as child processes) reported a race.
#   ORDALIS_TSAN_DIR   build folder (default build-tsan)
#   ORDALIS_TSAN_TESTS ctest -R expression (default: the threaded and simulator-backed tests)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${ORDALIS_TSAN_DIR:-build-tsan}"
TARGETS=(ordalis-drive-sim ordalis-cli ordalis_sim_tests ordalis_sim_link_tests ordalis_port_tests ordalis_cli_tests
         ordalis_app_sim_tests ordalis_wizard_sim_tests ordalis_scopewindow_tests ordalis_dialogs_sim_tests
         ordalis_doctor_dialog_tests ordalis_replug_tests)
# The test suites of those targets (simulator model, link over the simulator, port over a
# pseudo-terminal with a drive thread, the tool and the windows over the simulator).
SUITES="BusFixture|DriveFixture|TraceFixture|TraceSizes|StateFile|FaultList|FaultPlan|ParameterTables|SimProcess|CommandLine"
SUITES+="|LinkOverSimulator|FaultSoak|PortMap|PortOverPty|QtTimers|LinkOverPty"
SUITES+="|BusScanTest|CliCapture|CliDoctor|CliFiles|CliHelp|CliOverSim|CliScan|Doctor|PortInfo"
SUITES+="|SimFlow|WizardOverSimulator|ScopeSim|DialogsSim|DoctorDialogTest|WizardPortPage|Replug|ReplugReadBack|SimRestart"
TESTS="${ORDALIS_TSAN_TESTS:-(^|/)($SUITES)\\.}"
LAUNCHER=()
command -v ccache >/dev/null && LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORDALIS_TSAN=ON -DORDALIS_BUILD_BENCH=OFF \
  "${LAUNCHER[@]}"
cmake --build "$BUILD" -j "$(nproc)" --target "${TARGETS[@]}"
REPORTS="$BUILD/tsan-reports"
rm -rf "$REPORTS" && mkdir -p "$REPORTS"
status=0
# Reports go to files (one per process), so races in child processes count too. Qt from
# Debian is not instrumented: its own thread pool (image work of the GUI tests) frees and
# waits through calls the sanitizer would see without Qt's synchronisation, so calls made
# from uninstrumented libraries are left out; every line of ours is still checked.
TSAN_OPTIONS="log_path=$PWD/$REPORTS/tsan ignore_noninstrumented_modules=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" QT_QPA_PLATFORM=offscreen \
  ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)" --timeout 900 -R "$TESTS" || status=$?
if compgen -G "$REPORTS/tsan.*" >/dev/null; then
  echo "ThreadSanitizer reports:" >&2
  cat "$REPORTS"/tsan.* >&2
  status=1
fi
exit "$status"
