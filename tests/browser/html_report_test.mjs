// Opens the HTML reports of the writers' fixture hosts (tests/report_fixture.h) in headless
// Chromium from a file URL and checks what a reader sees: every chart with the bars and cells the
// fixture gives, tables that sort on a click, nothing fetched, nothing logged, light and dark,
// 1280x800, a laptop's screen and a phone's width, the whole page shot and printed with every part
// drawn, and the same tables with scripts off.
//
// usage: node html_report_test.mjs OUTPUT_DIR PAGE_WRITER...
//   PAGE_WRITER (a command and its first arguments, such as an emulator and the program) writes
//   the page of the fixture named by its next argument (small, many, huge) to the file named by
//   its last; the pages and the screenshots are left in OUTPUT_DIR.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { launchChromium } from "./chromium.mjs";
import { decodePng, inkShare } from "./png.mjs";

const [outputDir, ...pageWriter] = process.argv.slice(2);
if (!outputDir || pageWriter.length === 0) {
  console.error("usage: node html_report_test.mjs OUTPUT_DIR PAGE_WRITER...");
  process.exit(2);
}
fs.mkdirSync(outputDir, { recursive: true });
// The small host; 300 nodes of about the same traffic over a month; the small host with a node
// of the widest figures.
const pageUrls = {};
for (const [fixture, file] of [["small", "fixture_report"], ["many", "many_nodes_report"],
                               ["huge", "huge_figures_report"]]) {
  const pagePath = path.join(outputDir, `${file}.html`);
  execFileSync(pageWriter[0], [...pageWriter.slice(1), fixture, pagePath], { stdio: "inherit" });
  pageUrls[fixture] = pathToFileURL(pagePath).href;
}
const pageUrl = pageUrls.small;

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
async function open(options = {}, url = pageUrl) {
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
  await page.goto(url, { waitUntil: "load" });
  return { context, page, trouble, requests, url };
}

function assertQuiet({ trouble, requests, url }) {
  assert.deepEqual(trouble, [], "the console shows no errors and no script of the host ran");
  assert.deepEqual(requests, [url], "the page fetches nothing but itself");
}

// The rows' headings, in the order shown (a node's row of failed calls has none).
const rowHeaders = (page, selector) =>
  page.$$eval(`${selector} tbody th[scope=row]`, (cells) => cells.map((cell) => cell.textContent.trim()));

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

// The parts of the page as boxes in page coordinates: the header and each section.
const partBoxes = (page) =>
  page.$$eval("body > header, main > section", (parts) =>
    parts.map((part) => {
      const box = part.getBoundingClientRect();
      return { part: part.id || part.localName, top: box.top + scrollY, bottom: box.bottom + scrollY };
    }));

// Every band of 400 pixels of every part has something drawn in a shot of the whole page.
async function assertEveryPartDrawn(page, shotPath, label) {
  const image = decodePng(await page.screenshot({ path: shotPath, fullPage: true }));
  const background = (await page.evaluate(() => getComputedStyle(document.body).backgroundColor))
    .match(/\d+/g).map(Number);
  const parts = await partBoxes(page);
  assert.deepEqual(parts.map((p) => p.part).filter((part) => part !== "attention"),
                   ["header", "traffic", "failures", "hours", "nodes"]);
  for (const { part, top, bottom } of parts) {
    for (let band = top; band < bottom; band += 400) {
      const share = inkShare(image, band, Math.min(bottom, band + 400), background);
      assert.ok(share > 0.002, `${label}: ${part} is blank from ${Math.round(band)}px (${share})`);
    }
  }
}

test("the whole page shot at 1280 and at a laptop's size, light and dark, has every part drawn",
     async () => {
  for (const [fixture, url] of [["small", pageUrls.small], ["many", pageUrls.many]]) {
    for (const [width, height] of [[1280, 800], [1366, 768]]) {
      for (const colorScheme of ["light", "dark"]) {
        const opened = await open({ viewport: { width, height }, colorScheme }, url);
        const label = `${fixture}_${width}x${height}_${colorScheme}`;
        await assertEveryPartDrawn(opened.page, path.join(outputDir, `full_${label}.png`), label);
        assertQuiet(opened);
        await opened.context.close();
      }
    }
  }
});

test("printed, every part is drawn on the paper's width, the folded lists open, light on white",
     async () => {
  for (const [fixture, url] of [["small", pageUrls.small], ["many", pageUrls.many]]) {
    // An A4 sheet's printable width at the browser's margins.
    const opened = await open({ viewport: { width: 718, height: 1000 }, colorScheme: "dark" }, url);
    const { page } = opened;
    await page.emulateMedia({ media: "print", colorScheme: "dark" });
    await assertEveryPartDrawn(page, path.join(outputDir, `print_${fixture}.png`), `print ${fixture}`);
    assert.equal(await page.evaluate(() => getComputedStyle(document.body).backgroundColor),
                 "rgb(255, 255, 255)");
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - innerWidth);
    assert.ok(overflow <= 0, `${fixture}: the page is ${overflow}px wider than the paper`);
    for (const cut of await page.$$eval(".scroll", (boxes) =>
      boxes.map((box) => box.scrollWidth - box.clientWidth))) {
      assert.ok(cut <= 0, `${fixture}: a table is cut by ${cut}px on paper`);
    }
    assert.ok(await page.locator("ul.files").isVisible(), "the files read are listed");
    assert.ok(await page.locator("table.days").isVisible(), "the traffic per day as a table");
    assert.ok(!(await page.locator("nav").isVisible()), "no links on paper");
    await page.pdf({ path: path.join(outputDir, `print_${fixture}.pdf`), format: "A4" });
    assertQuiet(opened);
    await opened.context.close();
  }
});

test("at 1280 px no table is cut, with 300 nodes and with the widest figures", async () => {
  for (const fixture of ["small", "many", "huge"]) {
    const opened = await open({}, pageUrls[fixture]);
    const { page } = opened;
    await page.screenshot({ path: path.join(outputDir, `${fixture}_1280x800.png`) });
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - innerWidth);
    assert.ok(overflow <= 0, `${fixture}: the page is ${overflow}px wider than the screen`);
    for (const [table, cut] of await page.$$eval(".scroll", (boxes) =>
      boxes.map((box) => [box.firstElementChild.className, box.scrollWidth - box.clientWidth]))) {
      assert.ok(cut <= 0, `${fixture}: the ${table} table is cut by ${cut}px at 1280 px`);
    }
    // Each figure shows whole within its cell.
    const spilt = await page.$$eval("table.nodes td", (cells) =>
      cells.filter((cell) => cell.scrollWidth > cell.clientWidth + 1).map((cell) => cell.textContent));
    assert.deepEqual(spilt, [], `${fixture}: figures wider than their cells`);
    assertQuiet(opened);
    await opened.context.close();
  }
});

// The bars of a path as [x, height] in viewBox units ("M1 30h8v75h-8z..." as AppendBar writes).
const barsOf = (d) => [...d.matchAll(/M(\d+) [\d.]+h\d+v([\d.]+)/g)].map((m) => [+m[1], +m[2]]);

test("with 300 nodes the busiest stand on a scale of their own and the others are muted",
     async () => {
  const opened = await open({}, pageUrls.many);
  const { page } = opened;
  const panels = await page.$$eval(".traffic svg", (svgs) => svgs.map((svg) => ({
    unit: svg.getBoundingClientRect().height / svg.viewBox.baseVal.height,
    series: [...svg.querySelectorAll("path.series")].map((p) => [p.dataset.series, p.getAttribute("d")]),
  })));
  assert.equal(panels.length, 2, "the total of every node, then the busiest nodes");
  assert.deepEqual(panels[0].series.map(([name]) => name).at(-1), "other (294 nodes)");
  const busiest = panels[1].series;
  assert.deepEqual(busiest.map(([name]) => name), panels[0].series.slice(0, 6).map(([name]) => name));
  for (const [name, d] of busiest) {
    const tallest = Math.max(...barsOf(d).map(([, height]) => height)) * panels[1].unit;
    assert.ok(tallest >= 8, `${name}: its tallest bar is ${tallest}px`);
  }
  // "other" is a plain fill of less contrast with the page than any node's colour.
  const contrast = await page.$$eval(".traffic:not(.busiest) path.series", (paths) => {
    const luminance = (colour) => {
      const [r, g, b] = colour.match(/[\d.]+/g).slice(0, 3).map((v) => {
        const c = v / 255;
        return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
      });
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const page = luminance(getComputedStyle(document.body).backgroundColor);
    return paths.map((p) => {
      const fill = getComputedStyle(p).fill;
      if (!fill.startsWith("rgb")) return [p.dataset.series, fill];
      const l = luminance(fill);
      return [p.dataset.series, (Math.max(l, page) + 0.05) / (Math.min(l, page) + 0.05)];
    });
  });
  const [otherName, other] = contrast.at(-1);
  assert.equal(typeof other, "number", `${otherName} is filled with ${other}`);
  for (const [name, ratio] of contrast.slice(0, -1)) {
    assert.ok(ratio > other, `${name} (${ratio}) stands out from ${otherName} (${other})`);
  }
  assertQuiet(opened);
  await opened.context.close();
});

test("the failure chart gives each node's failed and all calls beside its rate", async () => {
  for (const viewport of [{ width: 1280, height: 800 }, { width: 390, height: 844 }]) {
    const opened = await open({ viewport });
    const { page } = opened;
    const rows = await page.$$eval("ol.rates li", (items) => items.map((item) => {
      const of = item.querySelector(".of");
      return [item.querySelector(".who").textContent, of.textContent, of.getBoundingClientRect().width];
    }));
    assert.deepEqual(rows.map(([who, of]) => [who, of]), [
      ["node 500", "1 of 1 call"], ["node 7", "1 of 2 calls"], ["node 300", "1 of 2 calls"],
      ["node 45", "1 of 3 calls"], ["node 12", "0 of 4 calls"], ["node 118", "0 of 2 calls"],
      ["node 301", "0 of 1 call"], ["node 302", "0 of 1 call"]]);
    for (const [who, , width] of rows) assert.ok(width > 0, `${who}: its calls are shown at ${viewport.width} px`);
    assert.match(await page.textContent("#failures"), /fewer than 5 calls: too few to rank by rate/i);
    assertQuiet(opened);
    await opened.context.close();
  }
});

test("a node's failed calls open below its row with the host's lines as text, scripts on or off",
     async () => {
  for (const javaScriptEnabled of [true, false]) {
    const opened = await open({ javaScriptEnabled });
    const { page } = opened;
    // Below the rows of the nodes with failed calls, folded.
    assert.deepEqual(
      await page.$$eval("table.nodes tbody", (bodies) => bodies.map((body) =>
        [body.rows[0].cells[0].textContent, body.rows.length])),
      kNodes.map((node) => [node, ["7", "45", "300", "500"].includes(node) ? 2 : 1]));
    const calls = page.locator("table.nodes tbody", { hasText: /^45/ }).locator("tr.failed-calls");
    assert.equal(await calls.locator("summary").textContent(), "1 failed call, with the host's lines");
    assert.ok(!(await calls.locator("pre").isVisible()), "folded until opened");
    await calls.locator("summary").click();
    assert.ok(await calls.locator("pre").isVisible(), "opened by a click, with no script");
    assert.equal(await calls.locator("li p").textContent(),
                 '2026-12-15 22:05, answered, no "Send OK", connect time 0:00:30 \u2014 ' +
                 "DATA/NET<script>alert(1)</script>.1 line 15");
    assert.equal(await calls.locator("pre").textContent(),
                 "09:05*12-15-2026 09:05:00 Network Transfer @45\n" +
                 '09:05  Dialling <script>alert("log 45")</script> \uFFFD]2;OWNED\uFFFD \uFFFD&amp;\n' +
                 "09:06  Connect Time 25\n");
    const cut = page.locator("table.nodes tbody", { hasText: /^500/ }).locator("pre .cut");
    assert.equal(await cut.textContent(), "[7 more lines of this call not shown]");
    assert.equal(await page.locator("script").count(), 1);
    assertQuiet(opened);
    await opened.context.close();
  }
  // Sorted, each node's failed calls stay below its row.
  const opened = await open();
  const { page } = opened;
  await page.locator("table.nodes thead th", { hasText: /^Calls$/ }).click();
  const bodies = await page.$$eval("table.nodes tbody", (all) => all.map((body) =>
    [body.rows[0].cells[0].textContent, body.querySelector("pre")?.textContent.match(/@(\d+)/)[1]]));
  assert.deepEqual(bodies.map(([node]) => node), ["301", "302", "500", "7", "118", "300", "45", "12"]);
  for (const [node, callsOf] of bodies) if (callsOf) assert.equal(callsOf, node);
  assertQuiet(opened);
  await opened.context.close();
});

test("with 774 failed calls the page holds the latest 200 and says so", async () => {
  const opened = await open({}, pageUrls.many);
  const { page } = opened;
  assert.equal(await page.locator("table.nodes ol.failed-calls > li").count(), 200);
  assert.match(await page.textContent("#nodes"),
               /The page holds the latest 200 failed calls of the period; the 574 before them are left out/);
  const summaries = await page.$$eval("table.nodes tr.failed-calls summary", (all) => all.map((s) => s.textContent));
  assert.ok(summaries.some((text) => /^The latest \d+ of its \d+ failed calls/.test(text)), summaries[0]);
  assertQuiet(opened);
  await opened.context.close();
});

test("the links that need attention stand first, with the reasons, on the first screen",
     async () => {
  for (const viewport of [{ width: 1280, height: 800 }, { width: 390, height: 844 }]) {
    const opened = await open({ viewport });
    const { page } = opened;
    const parts = await partBoxes(page);
    assert.deepEqual(parts.map((p) => p.part).slice(0, 3), ["header", "attention", "traffic"]);
    assert.ok(parts[1].top < viewport.height, `the section starts at ${parts[1].top}px`);
    assert.deepEqual(
      await page.$$eval("table.attention tbody tr", (rows) =>
        rows.map((row) => [row.cells[0].textContent, row.cells[1].textContent])),
      [["7", "no completed call for 5 days"],
       ["45", "failure rate up from 0.0% to 33.3% on the period before"],
       ["300", "no completed call for 4 days"], ["600", "no completed call for 12 days"]]);
    assert.match(await page.textContent("#attention"),
                 /Days with neither a day file nor a call: 2026-12-16 \(1 day\)/);
    assert.equal(await page.getAttribute("nav a:first-child", "href"), "#attention");
    assertQuiet(opened);
    await opened.context.close();
  }
  // Nothing needs attention on the host of 300 busy nodes: no such section.
  const busy = await open({}, pageUrls.many);
  assert.equal(await busy.page.locator("#attention").count(), 0);
  assertQuiet(busy);
  await busy.context.close();
});
