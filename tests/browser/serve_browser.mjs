// What the page tests of zorv-host serve share: headless Chromium (from PATH, or the
// one CHROMIUM names) with a profile of its own, the page opened at the URL serve
// printed, and text typed into entry 121 of panel 1 with Enter (which sets its text,
// as a scenario's `set` does), waited for until the host has it (asked with the token
// the page keeps for its tab).
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import puppeteer from "puppeteer-core";

export const entry = 'input[data-panel="1"][data-control="121"]';

export async function openBrowser(prefix) {
  const browserPath = process.env.CHROMIUM || execFileSync("sh", ["-c", "command -v chromium"]).toString().trim();
  const profile = mkdtempSync(join(tmpdir(), prefix));
  const args = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`];
  // Chromium refuses to start as root with its sandbox on.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: browserPath, headless: true, args });
  return { browser, close: async () => { await browser.close(); rmSync(profile, { recursive: true, force: true }); } };
}

export async function openPage(browser, url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1200, height: 720 });
  page.on("pageerror", (error) => console.error("page error:", error.message));
  await page.goto(url, { waitUntil: "load" });
  await page.waitForSelector(entry);
  return page;
}

export async function typeIntoEntry(page, text) {
  await page.type(entry, text);
  await page.keyboard.press("Enter");
  await page.waitForFunction(
    (expected) => fetch("/api/state", {headers: {"X-Zorv-Token": sessionStorage.getItem("zorv-token")}})
      .then((r) => r.json())
      .then((state) => state.panels[0].controls.some((c) => c.id === "121" && c.properties.text === expected)),
    { timeout: 10000 }, text);
}
