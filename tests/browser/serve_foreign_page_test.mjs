// Another local server's page cannot drive zorv-host serve. The page of serve is opened
// at the URL serve printed, as its user opens it; then a second server on 127.0.0.1
// (another port, this script's own) serves a page that tries serve's API with whatever
// the browser gives it: reads with credentials, a POST of "unload" without a preflight,
// a form post, the event stream. The second server records every request the browser
// sends it and then tries serve's API itself with every header it received. None of
// it may carry the token or get in, and serve's script is still loaded afterwards.
//   node serve_foreign_page_test.mjs URL
import http from "node:http";
import { openBrowser, openPage } from "./serve_browser.mjs";

const [url] = process.argv.slice(2);
if (!url) {
  console.error("usage: node serve_foreign_page_test.mjs URL");
  process.exit(2);
}
const served = new URL(url);
const token = new URLSearchParams(served.hash.slice(1)).get("token") || served.searchParams.get("token");
const serve = served.origin;

// The hostile page: every attempt's outcome goes back to its own server at /report.
const hostilePage = `<!doctype html><html><body><iframe name="sink"></iframe>
<form id="form" method="POST" action="${serve}/api/events" enctype="text/plain" target="sink">
<input name='{"type":"unload","x":"' value='"}'></form>
<script>
const outcomes = {};
const tries = [
  ["read the state", () => fetch("${serve}/api/state", {credentials: "include"}).then((r) => r.text())],
  ["read the scenario", () => fetch("${serve}/api/scenario", {credentials: "include"}).then((r) => r.text())],
  ["unload without a preflight", () => fetch("${serve}/api/events", {method: "POST", mode: "no-cors",
    credentials: "include", headers: {"Content-Type": "text/plain"}, body: '{"type":"unload"}'}).then(() => "opaque")],
  ["unload as JSON", () => fetch("${serve}/api/events", {method: "POST", credentials: "include",
    headers: {"Content-Type": "application/json"}, body: '{"type":"unload"}'}).then((r) => r.text())],
  ["the event stream", () => new Promise((resolve, reject) => {
    const stream = new EventSource("${serve}/api/stream", {withCredentials: true});
    stream.onmessage = (m) => { stream.close(); resolve(m.data); };
    stream.onerror = () => { stream.close(); reject(new Error("refused")); };
  })],
  ["its own server, with credentials", () => fetch("/collect", {credentials: "include"}).then((r) => r.status)],
];
(async () => {
  document.getElementById("form").submit();
  for (const [name, attempt] of tries) {
    try { outcomes[name] = "got: " + String(await attempt()).slice(0, 200); }
    catch (error) { outcomes[name] = "failed: " + error.message; }
  }
  await new Promise((resume) => setTimeout(resume, 500));  // the form post's answer
  await fetch("/report", {method: "POST", body: JSON.stringify(outcomes)});
})();
</script></body></html>`;

const seen = [];
let report = null;
const foreign = http.createServer((request, response) => {
  seen.push({ path: request.url, headers: request.headers });
  if (request.url === "/") {
    response.writeHead(200, { "Content-Type": "text/html" });
    response.end(hostilePage);
    return;
  }
  let body = "";
  request.on("data", (chunk) => { body += chunk; });
  request.on("end", () => {
    if (request.url === "/report") report = JSON.parse(body);
    response.writeHead(204);
    response.end();
  });
});
await new Promise((ready) => foreign.listen(0, "127.0.0.1", ready));
const foreignUrl = `http://127.0.0.1:${foreign.address().port}/`;

const failures = [];
const { browser, close } = await openBrowser("zorv-foreign-");
try {
  const page = await openPage(browser, url);
  const hostile = await browser.newPage();
  await hostile.goto(foreignUrl, { waitUntil: "load" });
  const deadline = Date.now() + 20000;
  while (!report && Date.now() < deadline) await new Promise((resume) => setTimeout(resume, 50));
  if (!report) failures.push("the hostile page sent no report within 20 s");
  for (const [name, outcome] of Object.entries(report || {})) {
    console.log(`hostile page, ${name}: ${outcome}`);
    const reachedServe = !name.startsWith("its own") && !name.startsWith("unload without");
    if (reachedServe && outcome.startsWith("got:")) failures.push(`the hostile page could ${name}: ${outcome}`);
  }
  // What the browser gave the second server, header by header, holds no token; and
  // serve takes none of it as one.
  for (const { path, headers } of seen) {
    for (const [name, value] of Object.entries(headers)) {
      if (token && String(value).includes(token)) failures.push(`the browser sent the token to ${foreignUrl} (${path}, ${name})`);
    }
  }
  const given = new Set();
  for (const { headers } of seen) {
    if (headers.cookie) given.add(headers.cookie);
  }
  for (const cookie of given) {
    const answer = await fetch(`${serve}/api/events`, {
      method: "POST", headers: { Cookie: cookie, "Content-Type": "application/json" }, body: '{"type":"unload"}' });
    if (answer.status !== 403) failures.push(`serve took the cookie "${cookie}" from another port: ${answer.status}`);
  }
  console.log(`the second server got ${seen.length} requests, ${given.size} different cookies`);
  const state = await (await fetch(`${serve}/api/state`, { headers: { "X-Zorv-Token": token } })).json();
  if (!state.loaded) failures.push("serve's script was unloaded by the hostile page");
  // The user's page still works.
  const shown = await page.evaluate(() => document.querySelectorAll("[data-panel]").length);
  if (shown === 0) failures.push("serve's own page lost its panel");
} catch (error) {
  failures.push("the test failed: " + error.message);
} finally {
  await close();
  foreign.close();
}
for (const failure of failures) console.error("serve foreign page test: " + failure);
if (failures.length === 0) console.log("another local server's page could not drive serve, nor learn its token");
process.exit(failures.length ? 1 : 0);
