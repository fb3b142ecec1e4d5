// zorv-host serve --watch in a real browser: the page is open on a copy of one build of
// the reload test script (a press of button 111 writes entry 121's text to device 6
// index 1); the test types into the entry, presses, then puts the other build (which
// writes index 2) in the served file's place as a linker does (written beside it, then
// renamed), and sees "reloaded", the typed text kept and the new behaviour; then it
// copies the first build back in place, in pieces, and sees one reload of the whole
// file (no failed one of a half-written file) and the first behaviour again.
//   node serve_reload_test.mjs URL SERVED BUILD_1 BUILD_2 SCREENSHOT
// The browser is Chromium from PATH, or the one CHROMIUM names.
import { closeSync, openSync, readFileSync, renameSync, writeFileSync, writeSync } from "node:fs";
import { entry, openBrowser, openPage, typeIntoEntry } from "./serve_browser.mjs";

const [url, served, first, second, screenshot] = process.argv.slice(2);
if (!url || !served || !first || !second || !screenshot) {
  console.error("usage: node serve_reload_test.mjs URL SERVED BUILD_1 BUILD_2 SCREENSHOT");
  process.exit(2);
}
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

const text = "Typed before the reload";
const button = 'button[data-panel="1"][data-control="111"]';
const { browser, close } = await openBrowser("zorv-reload-");
let status = 0;
try {
  const page = await openPage(browser, url);
  // The status form offers this script's one device, not another script's.
  await page.waitForFunction(() => document.querySelector("#status-form [name=device]").value === "6", { timeout: 10000 });
  await typeIntoEntry(page, text);
  const shows = (index) => page.waitForFunction(
    (index, expected) => document.querySelector(`[data-device="6"][data-index="${index}"]`)?.textContent === expected,
    { timeout: 10000 }, index, text);
  await page.click(button);
  await shows("1");

  // The second build, as a linker writes it.
  writeFileSync(served + ".partial", readFileSync(second));
  renameSync(served + ".partial", served);
  await page.waitForFunction(() => document.getElementById("reload").textContent.startsWith("reloaded (1)"),
                             { timeout: 15000 });
  const told = await page.$eval("#reload", (node) => node.textContent);
  if (!told.includes("IW 6 '" + text + "' 2 0")) throw new Error(`the reload does not tell the changed press: ${told}`);
  const kept = await page.$eval(entry, (input) => input.value);
  if (kept !== text) throw new Error(`the entry shows "${kept}" after the reload, not "${text}"`);
  await shows("2");  // the replayed press, by the new build
  await page.evaluate(() => { document.querySelector('[data-device="6"][data-index="2"]').textContent = ""; });
  await page.click(button);
  await shows("2");
  await page.waitForFunction(
    (expected) => [...document.querySelectorAll("#exchange div.command")].filter((d) => d.textContent.includes(expected))
      .length >= 2, { timeout: 10000 }, "IW 6 '" + text + "' 2 0");
  await page.screenshot({ path: screenshot });

  // The first build again, copied in place in eight pieces 100 ms apart: while it is
  // half-written nothing is loaded, and the one reload is of the whole file.
  const build = readFileSync(first);
  const out = openSync(served, "w");
  const piece = Math.ceil(build.length / 8);
  for (let at = 0; at < build.length; at += piece) {
    writeSync(out, build, at, Math.min(piece, build.length - at));
    await sleep(100);
    const shown = await page.$eval("#reload", (node) => node.textContent);
    if (!shown.startsWith("reloaded (1)")) throw new Error(`a reload came while the file was half-written: ${shown}`);
  }
  closeSync(out);
  await page.waitForFunction(() => /^(reloaded \(2\)|reload 2 failed)/.test(document.getElementById("reload").textContent),
                             { timeout: 15000 });
  const second2 = await page.$eval("#reload", (node) => node.textContent);
  if (!second2.startsWith("reloaded (2)")) throw new Error(`the whole file did not reload: ${second2}`);
  const firstWrite = "IW 6 '" + text + "' 1 0";
  const written = () => page.$$eval("#exchange div.command",
                                    (lines, expected) => lines.filter((d) => d.textContent.includes(expected)).length,
                                    firstWrite);
  const before = await written();
  await page.click(button);
  await page.waitForFunction(
    (expected, count) => [...document.querySelectorAll("#exchange div.command")]
      .filter((d) => d.textContent.includes(expected)).length > count,
    { timeout: 10000 }, firstWrite, before);
  const still = await page.$eval(entry, (input) => input.value);
  if (still !== text) throw new Error(`the entry shows "${still}" after the second reload, not "${text}"`);
  console.log(`reloaded twice with "${text}" kept and each build's press; screenshot in ${screenshot}`);
} catch (error) {
  console.error("serve reload test failed:", error.message);
  status = 1;
} finally {
  await close();
}
process.exit(status);
