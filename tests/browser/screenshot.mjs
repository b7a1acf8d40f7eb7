// Takes a screenshot of a page in headless Chromium, for the documentation.
// usage: node screenshot.mjs [--full-page] PAGE.html OUT.png [WIDTHxHEIGHT] [light|dark]
//   --full-page takes the whole page at that width, not only the first screen.

import path from "node:path";
import { pathToFileURL } from "node:url";
import { launchChromium } from "./chromium.mjs";

const args = process.argv.slice(2);
const fullPage = args[0] === "--full-page";
const [page, out, size = "1280x800", scheme = "light"] = fullPage ? args.slice(1) : args;
if (!page || !out || !/^\d+x\d+$/.test(size) || !["light", "dark"].includes(scheme)) {
  console.error("usage: node screenshot.mjs [--full-page] PAGE.html OUT.png [WIDTHxHEIGHT] [light|dark]");
  process.exit(2);
}
const [width, height] = size.split("x").map(Number);
const browser = await launchChromium();
try {
  const context = await browser.newContext({ viewport: { width, height }, colorScheme: scheme });
  const tab = await context.newPage();
  await tab.goto(pathToFileURL(path.resolve(page)).href, { waitUntil: "load" });
  await tab.screenshot({ path: out, fullPage });
} finally {
  await browser.close();
}
