// The time headless Chromium takes to open a page from disk, from the start of navigation to
// its load event, as the median of ROUNDS fresh tabs; prints it in milliseconds.
// usage: node bench/page_load.mjs PAGE.html [ROUNDS]

import path from "node:path";
import { pathToFileURL } from "node:url";
import { launchChromium } from "../tests/browser/chromium.mjs";

const [page, rounds = "5"] = process.argv.slice(2);
const url = pathToFileURL(path.resolve(page)).href;
const browser = await launchChromium();
try {
  const times = [];
  for (let i = 0; i < Number(rounds); i++) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const tab = await context.newPage();
    await tab.goto(url, { waitUntil: "load" });
    times.push(await tab.evaluate(() => performance.getEntriesByType("navigation")[0].loadEventEnd));
    await context.close();
  }
  times.sort((a, b) => a - b);
  console.log(Math.round(times[Math.floor(times.length / 2)]));
} finally {
  await browser.close();
}
