// Starts the Chromium of the machine (Debian's "chromium", found on PATH) headless, through
// playwright-core, for the browser tests. Playwright gives it a fresh profile directory of its
// own and removes it afterwards; the flags below keep it from reaching out to the network.

import fs from "node:fs";
import path from "node:path";

const kNames = ["chromium", "chromium-browser"];

export function findChromium() {
  for (const dir of (process.env.PATH ?? "").split(path.delimiter)) {
    for (const name of kNames) {
      const candidate = path.join(dir || ".", name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  throw new Error("no chromium on PATH: run scripts/install/deps.sh (Debian package chromium)");
}

export async function launchChromium() {
  let chromium;
  try {
    ({ chromium } = await import("playwright-core"));
  } catch {
    throw new Error("playwright-core is missing: run scripts/install/deps.sh (npm ci in tests/browser)");
  }
  return chromium.launch({
    executablePath: findChromium(),
    headless: true,
    // Its sandbox cannot start as root; anyone else keeps it.
    chromiumSandbox: process.getuid?.() !== 0,
    args: [
      "--disable-gpu",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
}
