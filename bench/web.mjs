// Browser figures of the web build in headless Chromium at phone size: time from navigation to the
// first frame, the frame time of "Main" with 50 runners, and its update part alone.
// usage: node bench/web.mjs WEB_BUILD_DIR   (bench/web runs it with the other figures)
import * as web from "../tests/web/lib.mjs";

const [dir] = process.argv.slice(2);
const kLoads = 3;
const kLoopBackZ = 30;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function firstFrameMs(browser, url) {
  const times = [];
  for (let i = 0; i < kLoads; ++i) {
    const page = await web.phonePage(browser);
    await web.open(page, url);
    times.push(await page.evaluate(() => window.crowdrun.frame.firstMs));
    await page.close();
  }
  return times;
}

// Main in the run with 50 runners, as bench_main_frame sets it up natively.
async function mainWith50(page, url) {
  await web.open(page, url + "?args=--scene%20Main");
  await web.control(page, "step 1");
  await web.control(page, "call Canvas UIManager SetGame");
  await web.control(page, 'call "Squad/Runners Parent" SquadFormation AddRunners 49');
  await web.control(page, "step 120");
  const runners = (await web.control(page, 'get "Squad/Runners Parent" GameObject childCount')).value;
  if (runners !== 50) throw new Error(`the squad shows ${runners} runners, not 50`);
}

async function loopBack(page) {
  const [x, , z] = (await web.control(page, "get Squad Transform position")).value;
  if (z > kLoopBackZ) await web.control(page, `set Squad Transform position [${x},0,0]`);
}

// The page's own frames: interval between animation frames, and the step and GL parts of each.
async function pageFrames(page, seconds) {
  const samples = [];
  const end = Date.now() + seconds * 1000;
  let last = await page.evaluate(() => ({...window.crowdrun.frame, at: performance.now()}));
  while (Date.now() < end) {
    await loopBack(page);
    await new Promise((r) => setTimeout(r, 250));
    const now = await page.evaluate(() => ({...window.crowdrun.frame, at: performance.now()}));
    if (now.count > last.count) samples.push({interval: (now.at - last.at) / (now.count - last.count), ...now});
    last = now;
  }
  return samples;
}

// Frames stepped inside one call, drawing off: the game's update alone, in wasm.
async function updateOnly(page, frames) {
  const perFrame = [];
  for (let i = 0; i < 5; ++i) {
    await loopBack(page);
    const ms = await page.evaluate((n) => {
      const start = performance.now();
      window.crowdrun.control(`step ${n}`);
      return (performance.now() - start) / n;
    }, frames);
    perFrame.push(ms);
  }
  return perFrame;
}

const server = await web.serve(dir);
const {browser, close} = await web.launch();
try {
  const splash = await firstFrameMs(browser, server.url);
  const main = await firstFrameMs(browser, server.url + "?args=--scene%20Main");
  console.log(`first frame after navigation (splash): median ${median(splash).toFixed(0)} ms of ${splash.map((t) => t.toFixed(0)).join(", ")}`);
  console.log(`first frame after navigation (Main):   median ${median(main).toFixed(0)} ms of ${main.map((t) => t.toFixed(0)).join(", ")}`);

  const page = await web.phonePage(browser);
  await mainWith50(page, server.url);
  const frames = await pageFrames(page, 8);
  const dpr = await page.evaluate(() => devicePixelRatio);
  const size = await page.evaluate(() => `${document.getElementById("canvas").width}x${document.getElementById("canvas").height}`);
  console.log(`Main, 50 runners, ${size} (DPR ${dpr}), software GL: frame ${median(frames.map((f) => f.interval)).toFixed(1)} ms, ` +
              `step ${median(frames.map((f) => f.updateMs)).toFixed(2)} ms + GL submit ${median(frames.map((f) => f.renderMs)).toFixed(2)} ms (medians)`);
  const update = await updateOnly(page, 300);
  console.log(`Main, 50 runners, update alone in wasm: ${median(update).toFixed(3)} ms per frame (median of 5 x 300 frames)`);
  await page.close();
} finally {
  await close();
  server.close();
}
