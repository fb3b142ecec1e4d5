// The page of zorv-host serve in a real browser: type into entry 121 of panel 1 (Enter
// sets its text, as a scenario's `set` does), press button 111, and wait until device 6
// index 1 shows the text; then save a screenshot. The page takes the token out of its
// address: its own requests carry the header, this test's the cookie the page load set.
//   node serve_page_test.mjs URL SCREENSHOT
// The browser is Chromium from PATH, or the one CHROMIUM names.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import puppeteer from "puppeteer-core";

const [url, screenshot] = process.argv.slice(2);
if (!url || !screenshot) {
  console.error("usage: node serve_page_test.mjs URL SCREENSHOT");
  process.exit(2);
}
const browserPath = process.env.CHROMIUM || execFileSync("sh", ["-c", "command -v chromium"]).toString().trim();
const profile = mkdtempSync(join(tmpdir(), "zorv-serve-"));
const args = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
              "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`];
// Chromium refuses to start as root with its sandbox on.
if (process.getuid?.() === 0) args.push("--no-sandbox");

const text = "Hello from the browser";
const browser = await puppeteer.launch({ executablePath: browserPath, headless: true, args });
let status = 0;
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1200, height: 720 });
  page.on("pageerror", (error) => console.error("page error:", error.message));
  await page.goto(url, { waitUntil: "load" });
  const entry = 'input[data-panel="1"][data-control="121"]';
  await page.waitForSelector(entry);
  await page.type(entry, text);
  await page.keyboard.press("Enter");
  await page.waitForFunction(
    (expected) => fetch("/api/state").then((r) => r.json())
      .then((state) => state.panels[0].controls.some((c) => c.id === "121" && c.properties.text === expected)),
    { timeout: 10000 }, text);
  await page.click('button[data-panel="1"][data-control="111"]');
  await page.waitForFunction(
    (expected) => document.querySelector('[data-device="6"][data-index="1"]')?.textContent === expected,
    { timeout: 10000 }, text);
  await page.waitForFunction(() => document.getElementById("exchange").textContent.includes("IW 6"), { timeout: 10000 });
  await page.screenshot({ path: screenshot });
  console.log(`device 6 index 1 shows "${text}"; screenshot in ${screenshot}`);
} catch (error) {
  console.error("serve page test failed:", error.message);
  status = 1;
} finally {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
}
process.exit(status);
