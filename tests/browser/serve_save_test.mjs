// "Save as scenario" in a real browser: saved while the script is loaded, the scenario
// comes alone and the page says why; saved after Unload, session.scenario and its
// golden trace session.trace land in FOLDER, for test-browser.sh to replay with
// zorv-host run --expect-trace.
//   node serve_save_test.mjs URL FOLDER
import { existsSync, mkdirSync, readFileSync, rmSync } from "node:fs";
import { join, resolve } from "node:path";
import { openBrowser, openPage, typeIntoEntry } from "./serve_browser.mjs";

const [url, given] = process.argv.slice(2);
if (!url || !given) {
  console.error("usage: node serve_save_test.mjs URL FOLDER");
  process.exit(2);
}
const folder = resolve(given);

// Waits (10 s at most) until every file named is in FOLDER and no download is under way.
async function downloaded(names) {
  for (let tries = 0; tries < 200; ++tries) {
    if (names.every((name) => existsSync(join(folder, name))) &&
        !names.some((name) => existsSync(join(folder, name + ".crdownload")))) return true;
    await new Promise((done) => setTimeout(done, 50));
  }
  return false;
}

rmSync(folder, { recursive: true, force: true });
mkdirSync(folder, { recursive: true });
const { browser, close } = await openBrowser("zorv-serve-save-");
let status = 0;
try {
  const page = await openPage(browser, url);
  const session = await page.createCDPSession();
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: folder });
  await typeIntoEntry(page, "Saved from the browser");
  await page.click('button[data-panel="1"][data-control="111"]');
  await page.waitForFunction(() => document.getElementById("exchange").textContent.includes("IW 6"), { timeout: 10000 });

  await page.click("#scenario");
  if (!(await downloaded(["session.scenario"]))) throw new Error("saved while loaded, no session.scenario came");
  await page.waitForFunction(() => document.getElementById("error").textContent.startsWith("saved the scenario alone:"),
                             { timeout: 10000 });
  if (existsSync(join(folder, "session.trace"))) throw new Error("a trace came while the script was loaded");
  rmSync(join(folder, "session.scenario"));

  await page.click("#unload");
  await page.waitForFunction(() => document.getElementById("exchange").textContent.includes("AS"), { timeout: 10000 });
  await page.click("#scenario");
  if (!(await downloaded(["session.scenario", "session.trace"]))) {
    throw new Error("saved after Unload, session.scenario and session.trace did not both come");
  }
  if (!readFileSync(join(folder, "session.trace"), "utf8").includes("== summary: ")) {
    throw new Error("session.trace ends without its summary");
  }
  console.log(`saved after Unload: session.scenario and session.trace in ${folder}`);
} catch (error) {
  console.error("serve save test failed:", error.message);
  status = 1;
} finally {
  await close();
}
process.exit(status);
