// Plays the web build in headless Chromium as a phone (390x844, touch): the splash, menu and game
// chain, the consent panel and play taken by taps, drags that steer the squad, a picture that
// shows it, the HUD kept clear of the page's safe-area insets, a level completed with the C key,
// and the saved progress (level, coins, consent) still there after a reload, the first visit's
// download within its budget, the game played again from the offline copy with the network gone,
// and a level kept when the browser's process is killed 100 ms after its save.
// usage: node play.mjs WEB_BUILD_DIR [SCREENSHOT_DIR]
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import * as web from "./lib.mjs";

const [dir, shots] = process.argv.slice(2);
if (!dir || !fs.existsSync(path.join(dir, "crowdrun.wasm"))) {
  console.error("usage: node play.mjs WEB_BUILD_DIR [SCREENSHOT_DIR] (the dir holds crowdrun.wasm)");
  process.exit(2);
}

if (shots) fs.mkdirSync(shots, {recursive: true});

let failed = 0, passed = 0;
async function check(name, fn) {
  const start = Date.now();
  try {
    await fn();
    ++passed;
    console.log(`ok - ${name} (${Date.now() - start} ms)`);
  } catch (error) {
    ++failed;
    console.log(`not ok - ${name}: ${error.message}`);
    throw error;
  }
}

// Steps game frames from the bridge until `fn` holds: real frames in the page are slow on
// software GL, and the game's time is what matters here.
async function stepUntil(page, what, fn, limit = 3000) {
  for (let frames = 0; frames <= limit; frames += 10) {
    if (await fn()) return;
    await web.control(page, "step 10");
  }
  throw new Error(`no ${what} after ${limit} frames`);
}

// Waits until the page has drawn `count` more frames of its own (real input is read there).
async function pageFrames(page, count = 2) {
  const start = await page.evaluate(() => window.crowdrun.frame.count);
  await page.waitForFunction((n) => window.crowdrun.frame.count >= n, {timeout: 30000, polling: 20}, start + count);
}

const squadX = async (page) => (await web.control(page, "get Squad Transform position")).value[0];
const gameState = async (page) => (await web.control(page, "static UIManager gameState")).value;
const stored = async (page, key) => (await web.control(page, `store get ${key}`)).value;
const consentShown = async (page) => (await web.control(page, "find GDPR")).path !== null;

// Share of the lower part of the picture in the runners' saturated blue.
function squadPixels(png) {
  const {width, height, pixels} = png;
  let blue = 0, total = 0, min = 255, max = 0;
  for (let y = Math.floor(height * 0.55); y < height; y += 2) {
    for (let x = 0; x < width; x += 2) {
      const i = (y * width + x) * 4, r = pixels[i], g = pixels[i + 1], b = pixels[i + 2];
      ++total;
      if (b > 150 && r < 90 && g < 150 && b - g > 60) ++blue;
      min = Math.min(min, g);
      max = Math.max(max, g);
    }
  }
  return {share: blue / total, spread: max - min};
}

const server = await web.serve(dir);
let {browser, close, kill, profile} = await web.launch();
const errors = [];
try {
  const page = await web.phonePage(browser);
  page.on("pageerror", (e) => errors.push(e.message));

  // What a first visit downloads, as sent (compressed) over the network.
  const network = await page.target().createCDPSession();
  await network.send("Network.enable");
  let firstVisitBytes = 0;
  network.on("Network.loadingFinished", (e) => (firstVisitBytes += e.encodedDataLength));

  await check("the page loads and draws its first frame", async () => {
    await web.open(page, server.url);
    const canvas = await page.evaluate(() => {
      const c = document.getElementById("canvas");
      return {w: c.width, h: c.height, cssW: c.clientWidth, cssH: c.clientHeight, dpr: devicePixelRatio};
    });
    assert.deepEqual([canvas.cssW, canvas.cssH], [web.kPhone.width, web.kPhone.height], "full-viewport canvas");
    assert.deepEqual([canvas.w, canvas.h], [canvas.cssW * canvas.dpr, canvas.cssH * canvas.dpr], "canvas at the device pixel ratio");
    assert.equal(await web.scene(page), "Splash");
    assert.ok(await page.evaluate(() => document.getElementById("loading").classList.contains("done")), "loading screen gone");
  });

  await check("splash -> menu -> game, by taps", async () => {
    await stepUntil(page, "main menu", async () => (await web.scene(page)) === "MainMenu");
    await web.control(page, "step 2");
    // A first start asks for consent before the menu takes taps.
    assert.equal(await consentShown(page), true, "the consent panel on a first start");
    await web.tapButton(page, "GDPR/Panel/OkButton");
    await pageFrames(page);
    await web.control(page, "step 2");
    assert.equal(await consentShown(page), false, "the consent panel closes on its OK");
    await web.tapButton(page, "Canvas/PlayButton");
    await pageFrames(page);
    await stepUntil(page, "game scene", async () => (await web.scene(page)) === "Main");
    await web.control(page, "step 30");
    assert.equal(await gameState(page), "MENU");
    if (shots) await page.screenshot({path: path.join(shots, "web-menu.png")});
    await web.tapButton(page, "Canvas/Menu/PlayButton");
    await pageFrames(page);
    await stepUntil(page, "the run", async () => (await gameState(page)) === "GAME", 60);
  });

  await check("drags steer the squad", async () => {
    await web.control(page, "step 30");
    const drag = async (fromX, toX) => {
      const y = web.kPhone.height * 0.75;
      await page.touchscreen.touchStart(fromX, y);
      await pageFrames(page);
      for (let i = 1; i <= 6; ++i) {
        await page.touchscreen.touchMove(fromX + ((toX - fromX) * i) / 6, y);
        await pageFrames(page, 1);
      }
      await page.touchscreen.touchEnd();
      await pageFrames(page);
    };
    const start = await squadX(page);
    await drag(195, 330);
    const right = await squadX(page);
    assert.ok(right > start + 0.5, `a drag to the right moves the squad right (${start} -> ${right})`);
    await drag(330, 60);
    const left = await squadX(page);
    assert.ok(left < right - 0.5, `a drag to the left moves it back (${right} -> ${left})`);
  });

  await check("a picture of the run shows the squad", async () => {
    await web.control(page, "step 120");
    await pageFrames(page);
    const png = await page.screenshot({type: "png"});
    if (shots) fs.writeFileSync(path.join(shots, "web-run.png"), png);
    const {share, spread} = squadPixels(web.decodePng(Buffer.from(png)));
    assert.ok(spread > 60, `the picture is not blank (green spread ${spread})`);
    assert.ok(share > 0.01, `runners' blue covers ${(share * 100).toFixed(2)}% of the lower picture`);
  });

  await check("the HUD moves clear of the page's safe-area insets", async () => {
    // A notched phone's browser reports env(safe-area-inset-*); the game reads it every tenth frame.
    const levelTop = async () => (await web.control(page, "call Canvas/Game/LevelText RectTransform screenCentre")).value[1];
    const before = await levelTop();
    await network.send("Emulation.setSafeAreaInsetsOverride", {insets: {top: 47, bottom: 34, left: 0, right: 0}});
    await pageFrames(page, 12);
    const after = await levelTop();
    await network.send("Emulation.setSafeAreaInsetsOverride", {insets: {top: 0, bottom: 0, left: 0, right: 0}});
    const dpr = web.kPhone.deviceScaleFactor;
    assert.ok(Math.abs(before - after - 47 * dpr) < 2, `the level label moved down ${before - after} px for a 47 px inset`);
  });

  let level = 0, coins = 0;
  await check("the C key completes the level and raises LEVEL", async () => {
    const before = (await stored(page, "LEVEL")) ?? 0;
    await page.keyboard.press("c");
    await pageFrames(page);
    await stepUntil(page, "level complete", async () => (await gameState(page)) === "LEVELCOMPLETE", 600);
    await stepUntil(page, "a stored level", async () => ((await stored(page, "LEVEL")) ?? 0) > before, 600);
    level = await stored(page, "LEVEL");
    coins = (await stored(page, "COINS")) ?? 0;
    assert.equal(level, before + 1);
    assert.ok(coins > 0, `coins paid (${coins})`);
  });

  await check("after a reload LEVEL, COINS and the consent are still there", async () => {
    await page.waitForFunction(() => window.crowdrun.saved(), {timeout: 30000, polling: 50});
    await page.reload({waitUntil: "load"});
    await web.firstFrame(page);
    assert.equal(await stored(page, "LEVEL"), level);
    assert.equal(await stored(page, "COINS"), coins);
    await stepUntil(page, "main menu", async () => (await web.scene(page)) === "MainMenu");
    await web.control(page, "step 2");
    assert.equal(await consentShown(page), false, "no consent panel once accepted");
  });

  await check("a first visit downloads at most 2.5 MB", async () => {
    const budget = 2.5 * 1024 * 1024;
    assert.ok(firstVisitBytes > 100000, `the download was counted (${firstVisitBytes} bytes)`);
    assert.ok(firstVisitBytes <= budget, `${(firstVisitBytes / 1048576).toFixed(2)} MB over the network`);
    console.log(`# first visit: ${(firstVisitBytes / 1048576).toFixed(2)} MB`);
  });

  await check("offline after the first visit: a reload plays from the saved copy", async () => {
    const version = await page.evaluate(async () => {
      await navigator.serviceWorker.ready;
      return (await caches.keys()).find((k) => k.startsWith("crowdrun-"));
    });
    assert.equal(version, `crowdrun-${await page.evaluate(() => window.crowdrunBuild.version)}`, "this build is cached");
    await page.setOfflineMode(true);
    try {
      await page.reload({waitUntil: "load"});
      await web.firstFrame(page);
      await stepUntil(page, "main menu", async () => (await web.scene(page)) === "MainMenu");
      await web.control(page, "step 2");
      await web.tapButton(page, "Canvas/PlayButton");
      await pageFrames(page);
      await stepUntil(page, "game scene", async () => (await web.scene(page)) === "Main");
      await web.control(page, "step 30");
      await web.tapButton(page, "Canvas/Menu/PlayButton");
      await pageFrames(page);
      await stepUntil(page, "the run", async () => (await gameState(page)) === "GAME", 60);
      assert.equal(await stored(page, "LEVEL"), level, "the saved progress is there offline too");
    } finally {
      await page.setOfflineMode(false);
    }
  });

  await check("no script errors", async () => assert.deepEqual(errors, []));

  await check("a level won is kept when the browser is killed 100 ms after its save", async () => {
    // A phone ending the tab at the win: nothing after the commit may be needed for it to last.
    const before = await stored(page, "LEVEL");
    const stats = await page.evaluate(() => {
      const s = window.Module.storeSync;
      return {done: s.done, maxMs: s.maxMs, meanMs: s.totalMs / Math.max(1, s.done)};
    });
    // What the C key does, from the bridge: the save then happens inside this call, not in a page
    // frame the test would see only after it.
    const {value: won, sinceSave} = await web.stepUntilSaved(page, "call Canvas UIManager SetLevelComplete 3", "LEVEL", before);
    await new Promise((r) => setTimeout(r, Math.max(0, 100 - sinceSave)));
    await kill();
    assert.equal(won, before + 1);
    console.log(`# killed ${Math.max(100, Math.round(sinceSave))} ms after the save; the ${stats.done} commits before ` +
                `reached IndexedDB in ${stats.meanMs.toFixed(0)} ms on average, at most ${stats.maxMs.toFixed(0)} ms ` +
                `(the page's own timing: the commit to the transaction's completion event)`);
    ({browser, close, kill} = await web.launch(profile));
    const again = await web.phonePage(browser);
    again.on("pageerror", (e) => errors.push(e.message));
    await web.open(again, server.url);
    assert.equal(await stored(again, "LEVEL"), won, "the level won before the kill");
    assert.ok((await stored(again, "COINS")) > coins, "its coins");
    assert.deepEqual(errors, [], "no script errors after the relaunch");
  });
} catch {
  // reported by check()
} finally {
  await close();
  server.close();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 && passed > 0 ? 0 : 1);
