// The page of zorv-host serve in a real browser: type into entry 121 of panel 1 (Enter
// sets its text, as a scenario's `set` does), press button 111, and wait until device 6
// index 1 shows the text; then save a screenshot. The page takes the token out of its
// address's fragment, and its requests, this test's too, carry it in the header.
//   node serve_page_test.mjs URL SCREENSHOT
// The browser is Chromium from PATH, or the one CHROMIUM names.
import { openBrowser, openPage, typeIntoEntry } from "./serve_browser.mjs";

const [url, screenshot] = process.argv.slice(2);
if (!url || !screenshot) {
  console.error("usage: node serve_page_test.mjs URL SCREENSHOT");
  process.exit(2);
}
const text = "Hello from the browser";
const { browser, close } = await openBrowser("zorv-serve-");
let status = 0;
try {
  const page = await openPage(browser, url);
  await typeIntoEntry(page, text);
  await page.click('button[data-panel="1"][data-control="111"]');
  await page.waitForFunction(
    (expected) => document.querySelector('[data-device="6"][data-index="1"]')?.textContent === expected,
    { timeout: 10000 }, text);
  await page.waitForFunction(() => document.getElementById("exchange").textContent.includes("IW 6"), { timeout: 10000 });
  // A label is text the script wrote, not a box that looks editable; the status form
  // offers the device whose reports the script asked for (RR 15).
  const labelBorder = await page.$eval(".label-text", (node) => getComputedStyle(node).borderTopStyle);
  if (labelBorder !== "none") throw new Error(`a label is drawn as a box (border ${labelBorder})`);
  const device = await page.$eval("#status-form [name=device]", (field) => field.value);
  if (device !== "15") throw new Error(`the status form offers device ${device}, not the script's 15`);
  await page.screenshot({ path: screenshot });
  console.log(`device 6 index 1 shows "${text}"; screenshot in ${screenshot}`);
} catch (error) {
  console.error("serve page test failed:", error.message);
  status = 1;
} finally {
  await close();
}
process.exit(status);
