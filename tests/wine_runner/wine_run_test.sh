#!/bin/sh
# wine_run_test.sh TEMPLATE WORK: the Windows-program runner (cmake/wine-run.sh.in),
# made for a build folder under WORK, against stand-ins for Wine's commands: what it
# answers on a machine where Wine is missing, where the kernel refuses 32-bit
# programs, where the prefix does not start, where a program does not run, and where
# all is well; that it keeps the answer until another Wine is installed, that
# ZORV_WINE_UNAVAILABLE is never kept, and that a program runs twice only when Wine
# itself was killed by SIGSEGV, saying so. Prints each failed check; exits 1 if any.
set -u
template=$1
work=$2
rm -rf "$work"
mkdir -p "$work/tools"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Only the commands the runner uses, so that the machine's own Wine is out of reach.
for tool in sh sed cut stat flock mkdir rm find date touch grep mv cat printf echo; do
  found=$(command -v "$tool") && ln -s "$found" "$work/tools/$tool"
done

# stand_in CASE: a build folder with its runner, and a Wine whose commands behave as
# CASE says (wine-missing, exec-format, boot-fails, cmd-fails, works). Each stand-in
# adds its name to calls.log.
stand_in() {
  build=$work/$1
  mkdir -p "$build/wine"
  sed "s|@CMAKE_BINARY_DIR@|$build|g" "$template" >"$build/wine-run.sh"
  chmod +x "$build/wine-run.sh"
  [ "$1" = wine-missing ] && return
  cat >"$build/wine/wine" <<STUB
#!/bin/sh
echo "wine \$*" >>"$build/calls.log"
case "$1:\$1" in
  exec-format:--version) echo "/usr/bin/wine: 44: exec: /usr/lib/wine/wine: Exec format error" >&2; exit 126 ;;
  cmd-fails:cmd) echo "wine: could not load kernel32.dll, status c0000135" >&2; exit 1 ;;
  *:--version) echo wine-8.0 ;;
  *:cmd) exit 0 ;;
  *:segv-once.exe) [ -e "$build/segv-once" ] && { echo "ran \$*"; exit 0; }; touch "$build/segv-once"; kill -SEGV \$\$ ;;
  *:segv-always.exe) kill -SEGV \$\$ ;;
  *:crashes.exe) echo "ran \$*"; exit 5 ;;
  *) echo "ran \$*" ;;
esac
STUB
  cat >"$build/wine/wineboot" <<STUB
#!/bin/sh
echo "wineboot \$*" >>"$build/calls.log"
[ "$1" = boot-fails ] && { echo "wine: created the configuration directory"; echo "wineboot: could not start the server" >&2; exit 1; }
mkdir -p "\$WINEPREFIX/drive_c"
STUB
  printf '#!/bin/sh\necho "wineserver $*" >>"%s/calls.log"\n' "$build" >"$build/wine/wineserver"
  chmod +x "$build/wine/wine" "$build/wine/wineboot" "$build/wine/wineserver"
}
runner() {  # runner CASE ARGS...: the case's runner with its stand-in Wine alone on PATH
  case_build=$work/$1
  shift
  PATH="$case_build/wine:$work/tools" "$case_build/wine-run.sh" "$@"
}
expect_probe() {  # expect_probe CASE REASON: --probe exits 77 and says REASON
  said=$(runner "$1" --probe)
  code=$?
  [ "$code" = 77 ] || fail "$1: --probe exited $code, not 77"
  [ "$said" = "$2" ] || fail "$1: --probe said '$said', not '$2'"
}

stand_in wine-missing
expect_probe wine-missing "Wine is not installed (on Debian: wine and wine32:i386)"

stand_in exec-format
expect_probe exec-format \
  "the kernel refuses 32-bit executables (/usr/bin/wine: 44: exec: /usr/lib/wine/wine: Exec format error)"
# A program is not started: one line says why, with the skip code.
said=$(runner exec-format prog.exe arg 2>&1 >/dev/null)
code=$?
[ "$code" = 77 ] || fail "exec-format: a program's run exited $code, not 77"
expected="this machine cannot run 32-bit programs: the kernel refuses 32-bit executables (/usr/bin/wine: 44: exec: /usr/lib/wine/wine: Exec format error); the Windows tests are skipped"
[ "$said" = "$expected" ] || fail "exec-format: a program's run said '$said'"
grep -q "prog.exe" "$work/exec-format/calls.log" && fail "exec-format: the program was started"
# The answer is kept: Wine is not asked again...
calls=$(grep -c . "$work/exec-format/calls.log")
runner exec-format --probe >/dev/null
[ "$(grep -c . "$work/exec-format/calls.log")" = "$calls" ] || fail "exec-format: the kept answer was not used"
# ...until another Wine is installed (here: the same file, newer).
sed -i 's/exec-format:--version/never:--version/' "$work/exec-format/wine/wine"
touch -d '+1 minute' "$work/exec-format/wine/wine"
runner exec-format --probe >/dev/null || fail "exec-format: a new Wine that works was not asked again"

stand_in boot-fails
expect_probe boot-fails "Wine's prefix does not start (wineboot: wineboot: could not start the server)"
[ -e "$work/boot-fails/wineprefix" ] && fail "boot-fails: the half-made prefix was left behind"

stand_in cmd-fails
expect_probe cmd-fails \
  "a 32-bit Windows program does not run under Wine (cmd /c exit: wine: could not load kernel32.dll, status c0000135)"

stand_in works
runner works --probe >/dev/null || fail "works: --probe said this machine cannot run 32-bit programs"
[ -f "$work/works/wineprefix/.zorv-ready" ] || fail "works: the prefix made by wineboot is not marked ready"
said=$(runner works prog.exe "an argument")
[ "$said" = "ran prog.exe an argument" ] || fail "works: the program's run printed '$said'"
# A developer's try of the skip path says why, and leaves the kept answer alone.
said=$(ZORV_WINE_UNAVAILABLE="tried on purpose" runner works --probe)
[ "$said" = "tried on purpose (ZORV_WINE_UNAVAILABLE is set)" ] || fail "works: ZORV_WINE_UNAVAILABLE gave '$said'"
runner works --probe >/dev/null || fail "works: ZORV_WINE_UNAVAILABLE was kept"

# Wine killed by SIGSEGV: said, and run once more; the second run's code is the answer.
said=$(runner works segv-once.exe 2>&1)
code=$?
[ "$code" = 0 ] || fail "works: a run after Wine's own crash exited $code, not 0"
# (The shell itself may first report the signal on its own line.)
expected="wine-run.sh: Wine itself was killed by SIGSEGV while running segv-once.exe (not an exception of the program); running it once more"
[ "$(printf '%s\n' "$said" | grep -cxF "$expected")" = 1 ] || fail "works: Wine's own crash was not named: '$said'"
[ "$(printf '%s\n' "$said" | sed -n '$p')" = "ran segv-once.exe" ] || fail "works: the second run's output is not last: '$said'"
runner works segv-always.exe 2>/dev/null
code=$?
[ "$code" = 139 ] || fail "works: Wine crashing twice exited $code, not 139"
[ "$(grep -c "wine segv-always.exe" "$work/works/calls.log")" = 2 ] || fail "works: Wine crashing twice was not run exactly twice"
# The program's own failure is its answer, and it runs once.
said=$(runner works crashes.exe 2>&1)
code=$?
[ "$code" = 5 ] || fail "works: a failing program exited $code, not 5"
[ "$said" = "ran crashes.exe" ] || fail "works: a failing program's run printed '$said'"
[ "$(grep -c "wine crashes.exe" "$work/works/calls.log")" = 1 ] || fail "works: a failing program was run again"

[ "$failures" = 0 ] && echo "all checks held"
[ "$failures" = 0 ]
