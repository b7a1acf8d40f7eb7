// Opens pages written by `tresk report --format html` in headless Chromium and checks them
// against the same report as JSON (--format json, nodes view): every part is drawn, the nodes
// are the JSON's, a click on a heading sorts them, nothing is fetched, logged or run.
//
// usage: node report_pages_test.mjs DIR NAME...
//   for each NAME, DIR/NAME.html is the page and DIR/NAME.json the JSON of the same report.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { launchChromium } from "./chromium.mjs";

const [dir, ...names] = process.argv.slice(2);
if (!dir || names.length === 0) {
  console.error("usage: node report_pages_test.mjs DIR NAME...");
  process.exit(2);
}

let browser;
before(async () => {
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
});

const kDay = 24 * 60 * 60 * 1000;
const daysOf = (period) => (Date.parse(period.to) - Date.parse(period.from)) / kDay + 1;

for (const name of names) {
  test(`${name}: the page shows the report's figures in a browser`, async () => {
    const json = JSON.parse(fs.readFileSync(path.join(dir, `${name}.json`), "utf8"));
    const url = pathToFileURL(path.join(dir, `${name}.html`)).href;
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const page = await context.newPage();
    const trouble = [];
    const requests = [];
    page.on("console", (m) => ["error", "warning"].includes(m.type()) && trouble.push(m.text()));
    page.on("pageerror", (error) => trouble.push(error.message));
    page.on("dialog", (dialog) => {
      trouble.push(`dialog: ${dialog.message()}`);
      dialog.dismiss();
    });
    page.on("request", (request) => requests.push(request.url()));
    await page.goto(url, { waitUntil: "load" });

    const nodes = json.nodes.map((row) => String(row.node));
    const rowHeaders = (selector) =>
      page.$$eval(`${selector} tbody th[scope=row]`, (cells) => cells.map((c) => c.textContent.trim()));
    assert.deepEqual(await rowHeaders("table.nodes"), nodes);
    assert.equal(await page.textContent("table.nodes tfoot td:nth-of-type(3)"),
                 String(json.totals.calls));
    assert.equal(await page.locator(".traffic .days rect").count(), daysOf(json.period));
    const bars = await page.$$eval(".traffic:not(.busiest) path.series", (paths) =>
      paths.map((p) => p.getAttribute("d").split("M").length - 1));
    // The six nodes of most kB and "other" for the rest, where they have any.
    const kb = json.nodes.map((row) => row.kb_sent + row.kb_received).filter((v) => v > 0);
    kb.sort((a, b) => b - a);
    assert.equal(bars.length, Math.min(kb.length, 6) + (kb.length > 6 ? 1 : 0));
    assert.ok(bars.every((count) => count > 0), `bars per series: ${bars}`);
    assert.equal(await page.locator("ol.rates li").count(), nodes.length);
    assert.equal(await page.locator("table.heat tbody td").count(), nodes.length * 25);

    // Sorting by calls puts them in the JSON's order of calls (ties keep node order).
    await page.locator("table.nodes thead th", { hasText: /^Calls$/ }).click();
    const byCalls = [...json.nodes].sort((a, b) => a.calls - b.calls).map((r) => String(r.node));
    assert.deepEqual(await rowHeaders("table.nodes"), byCalls);

    assert.deepEqual(trouble, [], "no console errors, no script of the host");
    assert.deepEqual(requests, [url], "the page fetches nothing but itself");
    await context.close();
  });
}
