// Shared by the browser test, the web benchmark and the screenshot tool: a static server for the
// built page, headless Chromium at phone size, and helpers that speak the control bridge.
import fs from "node:fs";
import zlib from "node:zlib";
import os from "node:os";
import path from "node:path";
import {execFileSync, spawn} from "node:child_process";
import puppeteer from "puppeteer-core";

const kRepo = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../..");

// Serves `dir` with the project's static server (tools/serve_web.py: precompressed files,
// revalidation) on 127.0.0.1 at a free port; resolves to {url, close}.
export function serve(dir) {
  const child = spawn("python3", [path.join(kRepo, "tools/serve_web.py"), path.resolve(dir), "--port", "0"],
                      {stdio: ["ignore", "pipe", "inherit"]});
  return new Promise((resolve, reject) => {
    let text = "";
    child.stdout.on("data", (chunk) => {
      text += chunk;
      const m = /open (http:\/\/\S+\/)/.exec(text);
      if (m) resolve({url: m[1], close: () => child.kill()});
    });
    child.on("exit", (code) => reject(new Error(`the web server ended (${code}): ${text}`)));
  });
}

export function findChromium() {
  if (process.env.CROWDRUN_CHROMIUM) return process.env.CROWDRUN_CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], {encoding: "utf8"}).trim();
    } catch {
      // next name
    }
  }
  throw new Error("no chromium on PATH (set CROWDRUN_CHROMIUM)");
}

export const kPhone = {width: 390, height: 844, deviceScaleFactor: Number(process.env.CROWDRUN_WEB_DPR || 3), isMobile: true, hasTouch: true};

// Headless Chromium, with a fresh profile unless given one; close() removes the profile too, and
// kill() ends the browser's process at once (as a phone ending it would), leaving the profile for
// a relaunch.
export async function launch(profile = fs.mkdtempSync(path.join(os.tmpdir(), "crowdrun-chromium-"))) {
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--enable-unsafe-swiftshader", `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({executablePath: findChromium(), headless: false, args, userDataDir: profile,
                                          ignoreDefaultArgs: ["--enable-automation"]});
  const close = async () => {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  };
  const kill = async () => {
    const child = browser.process();
    const ended = new Promise((resolve) => child.once("exit", resolve));
    child.kill("SIGKILL");
    await ended;
  };
  return {browser, close, kill, profile};
}

export async function phonePage(browser) {
  const page = await browser.newPage();
  await page.emulate({
    viewport: kPhone,
    userAgent: "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0 Mobile Safari/537.36",
  });
  page.on("console", (m) => {
    if (process.env.CROWDRUN_WEB_VERBOSE) console.log(`  page: ${m.text()}`);
  });
  return page;
}

// Waits for the game's first frame on the canvas; a page that reports a failure (an abort, a
// fault) ends the wait with its message.
export async function firstFrame(page, timeoutMs = 90000) {
  await page.waitForFunction(() => (window.crowdrun && window.crowdrun.frame.firstMs !== null) ||
                                   document.getElementById("loading").classList.contains("failed"),
                             {timeout: timeoutMs, polling: 100});
  const failed = await page.evaluate(() => document.getElementById("loading").classList.contains("failed") &&
                                            document.getElementById("status").textContent);
  if (failed) throw new Error(`the page failed: ${failed}`);
}

// Loads the game and waits for its first frame.
export async function open(page, url, timeoutMs = 90000) {
  await page.goto(url, {waitUntil: "load"});
  await firstFrame(page, timeoutMs);
}

export function control(page, line) {
  return page.evaluate((l) => window.crowdrun.control(l), line);
}

export async function waitFor(what, fn, timeoutMs = 30000) {
  const start = Date.now();
  for (;;) {
    const value = await fn();
    if (value) return value;
    if (Date.now() - start > timeoutMs) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

export async function scene(page) {
  return (await control(page, "step 0")).scene;
}

// Runs the control line `first`, then steps game frames one at a time inside the page until the
// stored `key` differs from `before` and a store commit holding it has been made, and returns at
// once (with the time since that commit) so that what follows the save, a kill, can be timed.
export async function stepUntilSaved(page, first, key, before, limit = 900) {
  const found = await page.evaluate(({first, key, before, limit}) => {
    const commits = () => (window.Module.storeSync ? window.Module.storeSync.commits : 0);
    const stored = () => window.crowdrun.control(`store get ${key}`).value;
    let changed = false;
    for (let i = 0, last = commits(); i < limit; ++i) {
      const answer = window.crowdrun.control(i === 0 ? first : "step 1");
      if (!answer.ok) return {error: answer.error};
      // The first commit after the change holds it: a batch open meanwhile holds back every commit.
      changed = changed || stored() !== before;
      if (changed && commits() > last) return {value: stored(), sinceSave: performance.now() - window.Module.storeSync.committedAt};
      if (!changed) last = commits();
    }
    return null;
  }, {first, key, before, limit});
  if (!found) throw new Error(`${key} not saved changed from ${before} after ${limit} frames`);
  if (found.error) throw new Error(`${first}: ${found.error}`);
  return found;
}

// A screen point of the game (pixels, origin bottom-left) in the page's CSS pixels.
export async function toPage(page, [x, y]) {
  return page.evaluate(([gx, gy]) => {
    const c = document.getElementById("canvas");
    const box = c.getBoundingClientRect();
    return [box.left + (gx * box.width) / c.width, box.top + box.height - (gy * box.height) / c.height];
  }, [x, y]);
}

// Taps the button at `objectPath` with a real touch.
export async function tapButton(page, objectPath) {
  const centre = await control(page, `call ${objectPath} RectTransform screenCentre`);
  if (!centre.ok) throw new Error(`${objectPath}: ${centre.error}`);
  const [x, y] = await toPage(page, centre.value);
  await page.touchscreen.tap(x, y);
}

// Decodes an 8-bit RGB or RGBA, non-interlaced PNG (what Chromium's screenshots are) to RGBA.
export function decodePng(buffer) {
  const chunks = [];
  let width = 0, height = 0, channels = 0;
  for (let at = 8; at < buffer.length;) {
    const length = buffer.readUInt32BE(at);
    const kind = buffer.toString("latin1", at + 4, at + 8);
    const data = buffer.subarray(at + 8, at + 8 + length);
    if (kind === "IHDR") {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      const depth = data[8], colour = data[9], interlace = data[12];
      if (depth !== 8 || interlace !== 0 || (colour !== 2 && colour !== 6)) throw new Error("unsupported PNG");
      channels = colour === 6 ? 4 : 3;
    } else if (kind === "IDAT") {
      chunks.push(data);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(chunks));
  const stride = width * channels;
  const pixels = Buffer.alloc(width * height * 4);
  let previous = Buffer.alloc(stride), row = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? row[i - channels] : 0, b = previous[i], c = i >= channels ? previous[i - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      row[i] = (line[i] + predictor) & 255;
    }
    for (let x = 0; x < width; ++x) {
      for (let k = 0; k < 3; ++k) pixels[(y * width + x) * 4 + k] = row[x * channels + k];
      pixels[(y * width + x) * 4 + 3] = channels === 4 ? row[x * channels + 3] : 255;
    }
    [previous, row] = [row, previous];
  }
  return {width, height, pixels};
}
