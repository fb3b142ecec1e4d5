#!/usr/bin/env bash
# The page of zorv-host serve in headless Chromium, driven by puppeteer-core (installed
# from npm into BUILD_DIR/browser): types into entry 121, presses button 111 and
# waits for device 6 index 1 to show the text, then saves a screenshot there
# (serve-page.png); then serves a copy of one build of the reload test script with
# --watch and replaces it by the other build while the page is open
# (serve_reload_test.mjs, serve-reload.png); and shows that a page of another local
# server cannot drive serve nor learn its token (serve_foreign_page_test.mjs); and that
# "Save as scenario" after Unload saves the scenario and its golden trace, which zorv-host
# run replays with --expect-trace (serve_save_test.mjs). Expects a built native preset, or the
# build folder given as the argument.
#   scripts/test-browser.sh [BUILD_DIR]
#   scripts/test-browser.sh --wine [BUILD_DIR]
# With --wine the page test alone runs against the Windows zorv-host.exe of a
# mingw-i686 build (default build/mingw-i686) under Wine, Chromium on this side of
# the loopback.
set -euo pipefail
cd "$(dirname "$0")/.."
wine=
if [ "${1:-}" = "--wine" ]; then
  wine=1
  shift
fi
if [ -n "$wine" ]; then build=${1:-build/mingw-i686}; else build=${1:-build/native}; fi
work=$build/browser
mkdir -p "$work"
cp tests/browser/package.json tests/browser/serve_browser.mjs tests/browser/serve_page_test.mjs \
  tests/browser/serve_reload_test.mjs tests/browser/serve_foreign_page_test.mjs tests/browser/serve_save_test.mjs \
  "$work/"
if [ ! -d "$work/node_modules/puppeteer-core" ] || ! cmp -s tests/browser/package.json "$work/package.json.installed"; then
  (cd "$work" && npm install --no-audit --no-fund --loglevel=error)
  cp tests/browser/package.json "$work/package.json.installed"
fi

output=$(mktemp)
served=$(mktemp -d)
server=
trap 'if [ -n "$server" ]; then kill $server 2>/dev/null || true; fi; rm -rf "$output" "$served"' EXIT
# Starts zorv-host serve with the arguments given, and sets $url to what it prints.
start_server() {
  : >"$output"
  if [ -n "$wine" ]; then
    "$build/wine-run.sh" "$build/bin/zorv-host.exe" serve "$@" --port 0 >"$output" 2>&1 &
  else
    "$build/bin/zorv-host" serve "$@" --port 0 >"$output" 2>&1 &
  fi
  server=$!
  url=
  for _ in $(seq 100); do
    url=$(head -n 1 "$output" | tr -d '\r')
    [ -n "$url" ] && break
    sleep 0.1
  done
  case "$url" in
    http://127.0.0.1:*token=*) ;;
    *) echo "test-browser: zorv-host serve printed no URL:"; cat "$output"; exit 1 ;;
  esac
}
stop_server() {
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  server=
}

if [ -n "$wine" ]; then
  "$build/wine-run.sh" cmd /c exit  # Wine's server up before the timed wait for the URL
  start_server "$build/bin/panel_script.dll"
  node "$work/serve_page_test.mjs" "$url" "$work/serve-page-wine.png"
  stop_server
  exit 0
fi
start_server "$build/bin/panel_script.so"
node "$work/serve_page_test.mjs" "$url" "$work/serve-page.png"
node "$work/serve_foreign_page_test.mjs" "$url"
stop_server

# Saved from the page after Unload, the session replays to its golden trace.
start_server "$build/bin/panel_script.so"
node "$work/serve_save_test.mjs" "$url" "$work/saved"
stop_server
"$build/bin/zorv-host" run "$build/bin/panel_script.so" "$work/saved/session.scenario" \
  --expect-trace "$work/saved/session.trace" >/dev/null
echo "the saved session replays to its golden trace"

cp "$build/bin/zorv_serve_reload_1.so" "$served/served.so"
start_server "$served/served.so" --watch
node "$work/serve_reload_test.mjs" "$url" "$served/served.so" "$build/bin/zorv_serve_reload_1.so" \
  "$build/bin/zorv_serve_reload_2.so" "$work/serve-reload.png"
stop_server
