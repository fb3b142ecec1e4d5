#!/usr/bin/env bash
# The page of zorv-host serve in headless Chromium, driven by puppeteer-core (installed
# from npm into build/native/browser): types into entry 121, presses button 111 and
# waits for device 6 index 1 to show the text, then saves a screenshot there
# (serve-page.png). Expects a built native preset.
set -euo pipefail
cd "$(dirname "$0")/.."
work=build/native/browser
mkdir -p "$work"
cp tests/browser/package.json tests/browser/serve_page_test.mjs "$work/"
if [ ! -d "$work/node_modules/puppeteer-core" ] || ! cmp -s tests/browser/package.json "$work/package.json.installed"; then
  (cd "$work" && npm install --no-audit --no-fund --loglevel=error)
  cp tests/browser/package.json "$work/package.json.installed"
fi

output=$(mktemp)
build/native/bin/zorv-host serve build/native/bin/panel_script.so --port 0 >"$output" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true; rm -f "$output"' EXIT
for _ in $(seq 100); do
  url=$(head -n 1 "$output")
  [ -n "$url" ] && break
  sleep 0.1
done
case "$url" in
  http://127.0.0.1:*token=*) ;;
  *) echo "test-browser: zorv-host serve printed no URL:"; cat "$output"; exit 1 ;;
esac
node "$work/serve_page_test.mjs" "$url" "$work/serve-page.png"
