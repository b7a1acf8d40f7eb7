// Opens the HTML report of the writers' fixture host (tests/report_fixture.h) in headless
// Chromium from a file URL and checks what a reader sees: every chart with the bars and cells the
// fixture gives, tables that sort on a click, nothing fetched, nothing logged, light and dark,
// 1280x800 and a phone's width, and the same tables with scripts off.
//
// usage: node html_report_test.mjs OUTPUT_DIR PAGE_WRITER...
//   PAGE_WRITER (a command and its first arguments, such as an emulator and the program) writes
//   the page to the file named by its last argument; the page and the screenshots are left in
//   OUTPUT_DIR.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { launchChromium } from "./chromium.mjs";

const [outputDir, ...pageWriter] = process.argv.slice(2);
if (!outputDir || pageWriter.length === 0) {
  console.error("usage: node html_report_test.mjs OUTPUT_DIR PAGE_WRITER...");
  process.exit(2);
}
fs.mkdirSync(outputDir, { recursive: true });
const pagePath = path.join(outputDir, "fixture_report.html");
execFileSync(pageWriter[0], [...pageWriter.slice(1), pagePath], { stdio: "inherit" });
const pageUrl = pathToFileURL(pagePath).href;

// What tests/report_fixture.h holds: nodes by volume 12, 118, 45, 301, 302, 7, then 300 and
// 500 as "other"; bars per series (a day's kB sent and its kB received are one bar each).
const kSeries = [
  ["node 12", 8],
  ["node 118", 4],
  ["node 45", 2],
  ["node 301", 2],
  ["node 302", 2],
  ["node 7", 2],
  ["other (2 nodes)", 2],
];
const kDays = 8;
const kWorstFirst = ["500", "7", "300", "45", "12", "118", "301", "302"];
const kNodes = ["7", "12", "45", "118", "300", "301", "302", "500"];
const kHostileHost = "/srv/<script>alert(\"host\")</script>'&amp;";

let browser;
before(async () => {
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
});

// A page of its own with everything it logs, throws and asks for.
async function open(options = {}) {
  const context = await browser.newContext({
    viewport: { width: 1280, height: 800 },
    colorScheme: "light",
    ...options,
  });
  const page = await context.newPage();
  const trouble = [];
  const requests = [];
  page.on("console", (message) => {
    if (message.type() === "error" || message.type() === "warning") {
      trouble.push(`console ${message.type()}: ${message.text()}`);
    }
  });
  page.on("pageerror", (error) => trouble.push(`page error: ${error.message}`));
  page.on("request", (request) => requests.push(request.url()));
  page.on("dialog", (dialog) => {
    trouble.push(`dialog: ${dialog.message()}`);
    dialog.dismiss();
  });
  await page.goto(pageUrl, { waitUntil: "load" });
  return { context, page, trouble, requests };
}

function assertQuiet({ trouble, requests }) {
  assert.deepEqual(trouble, [], "the console shows no errors and no script of the host ran");
  assert.deepEqual(requests, [pageUrl], "the page fetches nothing but itself");
}

const rowHeaders = (page, selector) =>
  page.$$eval(`${selector} tbody tr`, (rows) => rows.map((row) => row.cells[0].textContent.trim()));

test("at 1280x800 every chart has the bars and cells of the fixture", async () => {
  const opened = await open();
  const { page } = opened;
  await page.screenshot({ path: path.join(outputDir, "fixture_report_1280x800.png") });

  assert.equal(await page.textContent("h1 .host"), kHostileHost);
  assert.equal(await page.locator("script").count(), 1);
  assert.deepEqual(
    await page.$$eval("ul.files li", (items) => items.map((item) => item.textContent)),
    ["DATA/NET<script>alert(1)</script>.1", 'DATA/"><img src=x onerror=alert(2)>.2',
     "DATA/it's \uFFFD.LOG"]);
  assert.equal(await page.locator("img").count(), 0);

  const series = await page.$$eval(".traffic path.series", (paths) =>
    paths.map((p) => [p.dataset.series, p.getAttribute("d").split("M").length - 1]));
  assert.deepEqual(series, kSeries);
  assert.equal(await page.locator(".traffic .days rect").count(), kDays);
  const barsOf = (selector) =>
    page.$eval(selector, (p) => p.getAttribute("d").split("M").length - 1);
  assert.equal(await barsOf(".traffic path.calls"), 7, "days with a call that did not fail");
  assert.equal(await barsOf(".traffic path.fail"), 4, "days with a failed call");
  assert.equal(await barsOf(".traffic path.nofile"), 2, "days without a day file");
  const box = await page.locator(".traffic svg").boundingBox();
  assert.ok(box.width > 1000 && box.height > 250, `traffic chart drawn at ${box.width}x${box.height}`);

  assert.deepEqual(
    await page.$$eval("ol.rates li .who", (items) => items.map((item) => item.textContent)),
    kWorstFirst.map((node) => `node ${node}`));
  assert.deepEqual(
    await page.$$eval("ol.rates rect.bar", (bars) => bars.map((bar) => bar.getAttribute("width"))),
    ["100", "50", "50", "33.33", "0", "0", "0", "0"]);
  const hover = await page.getAttribute("ol.rates li:nth-child(3)", "title");
  assert.match(hover, /^node 300: 1 of 2 calls failed \(50\.0%\)\nno "Send OK": 0\nno "Receive OK": 0\nneither: 1\nno connect time: 1\n/);
  assert.deepEqual(await rowHeaders(page, "table.failures"), kWorstFirst.slice(0, 4));

  assert.equal(await page.locator("table.heat tbody tr").count(), kNodes.length);
  assert.equal(await page.locator("table.heat tbody td").count(), kNodes.length * 25);
  assert.equal(await page.locator("table.heat tbody td[class*=q]").count(), 10);
  assert.equal(await page.textContent("table.heat tbody tr:nth-child(2) td:nth-child(11)"), "4",
               "node 12 called 4 times between 09:00 and 09:59");

  assert.deepEqual(await rowHeaders(page, "table.nodes"), kNodes);
  assert.equal(await page.textContent("table.nodes tfoot th"), "Total");
  assertQuiet(opened);
  await opened.context.close();
});

test("a click on a column heading sorts the rows by it, a second click reverses them", async () => {
  const opened = await open();
  const { page } = opened;
  const calls = page.locator("table.nodes thead th", { hasText: /^Calls$/ });
  await calls.click();
  assert.equal(await calls.getAttribute("aria-sort"), "ascending");
  assert.deepEqual(await rowHeaders(page, "table.nodes"),
                   ["301", "302", "500", "7", "118", "300", "45", "12"]);
  await calls.click();
  assert.equal(await calls.getAttribute("aria-sort"), "descending");
  assert.deepEqual(await rowHeaders(page, "table.nodes"),
                   ["12", "45", "7", "118", "300", "301", "302", "500"]);
  assert.equal(await page.locator("table.nodes thead th[aria-sort]").count(), 1);

  // A rate sorts by its value, not its text ("100.0%" after "50.0%").
  await page.locator("table.nodes thead th", { hasText: /^Failure rate$/ }).click();
  assert.deepEqual(await rowHeaders(page, "table.nodes"),
                   ["12", "118", "301", "302", "45", "7", "300", "500"]);

  // A node without a figure comes last whichever way.
  const packet = page.locator("table.nodes thead th", { hasText: /^Max packet$/ });
  await packet.click();
  const packets = await rowHeaders(page, "table.nodes");
  assert.deepEqual(packets.slice(0, 5), ["300", "7", "45", "12", "118"]);
  await packet.click();
  assert.deepEqual((await rowHeaders(page, "table.nodes")).slice(0, 5),
                   ["118", "12", "45", "7", "300"]);
  assert.equal(await page.textContent("table.nodes tfoot th"), "Total", "the totals stay below");
  assertQuiet(opened);
  await opened.context.close();
});

test("dark mode and a phone's width", async () => {
  const dark = await open({ colorScheme: "dark" });
  await dark.page.screenshot({ path: path.join(outputDir, "fixture_report_dark.png") });
  const background = await dark.page.evaluate(() => getComputedStyle(document.body).backgroundColor);
  assert.equal(background, "rgb(22, 22, 22)");
  assertQuiet(dark);
  await dark.context.close();

  const phone = await open({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
  await phone.page.screenshot({ path: path.join(outputDir, "fixture_report_390.png"), fullPage: true });
  const overflow = await phone.page.evaluate(() => document.documentElement.scrollWidth - innerWidth);
  assert.ok(overflow <= 0, `the page is ${overflow}px wider than the phone; wide tables scroll in place`);
  const box = await phone.page.locator(".traffic svg").boundingBox();
  assert.ok(box.width > 250, `traffic chart ${box.width}px wide on the phone`);
  assertQuiet(phone);
  await phone.context.close();
});

test("with scripts off every table is there, unsorted and without buttons", async () => {
  const opened = await open({ javaScriptEnabled: false });
  const { page } = opened;
  assert.deepEqual(await rowHeaders(page, "table.nodes"), kNodes);
  assert.deepEqual(await rowHeaders(page, "table.failures"), kWorstFirst.slice(0, 4));
  assert.equal(await page.locator("table.heat tbody td").count(), kNodes.length * 25);
  assert.equal(await page.locator("thead button").count(), 0);
  assert.equal(await page.locator(".traffic path.series").count(), kSeries.length);
  assertQuiet(opened);
  await opened.context.close();
});
