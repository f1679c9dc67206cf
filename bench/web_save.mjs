// The browser's save window: how long a store commit takes to reach IndexedDB, two ways.
// 1. In the page: the commit to its transaction's completion event, for commits made while the
//    menu runs (an upper bound: the event waits for the page's main thread).
// 2. From outside: the browser's process killed DELAY ms after a commit, relaunched on the same
//    profile, and the value looked for; the shortest delay that always keeps it bounds the window.
// usage: node bench/web_save.mjs WEB_BUILD_DIR [TRIALS]
import * as web from "../tests/web/lib.mjs";

const [dir, trialsArg] = process.argv.slice(2);
const kTrials = Number(trialsArg || 3);
const kDelays = [0, 50, 100, 200, 400];
const kSettleMs = 3000;  // the first visit's offline copy and caches written first
const kCommits = 20;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// The commit happens inside this call; resolves with the page's time since it.
const commit = (page, value) => page.evaluate((v) => {
  window.crowdrun.control(`store set SaveProbe ${v}`);
  return performance.now() - window.Module.storeSync.committedAt;
}, value);

const server = await web.serve(dir);
try {
  {
    const {browser, close} = await web.launch();
    const page = await web.phonePage(browser);
    await web.open(page, server.url + "?args=--scene%20MainMenu");
    const windows = [];
    for (let i = 1; i <= kCommits; ++i) {
      await commit(page, i);
      await page.waitForFunction(() => window.crowdrun.saved(), {polling: 5});
      windows.push(await page.evaluate(() => window.Module.storeSync.lastMs));
      await new Promise((r) => setTimeout(r, 200));
    }
    await close();
    console.log(`page: commit to IndexedDB completion, ${kCommits} commits: median ${median(windows).toFixed(1)} ms, ` +
                `max ${Math.max(...windows).toFixed(1)} ms`);
  }
  for (const delay of kDelays) {
    let kept = 0;
    for (let trial = 0; trial < kTrials; ++trial) {
      let {browser, close, kill, profile} = await web.launch();
      const page = await web.phonePage(browser);
      await web.open(page, server.url + "?args=--scene%20MainMenu");
      await new Promise((r) => setTimeout(r, kSettleMs));
      const value = 1000 + trial;
      const since = await commit(page, value);
      await new Promise((r) => setTimeout(r, Math.max(0, delay - since)));
      await kill();
      ({browser, close} = await web.launch(profile));
      const again = await web.phonePage(browser);
      await web.open(again, server.url + "?args=--scene%20MainMenu");
      if ((await web.control(again, "store get SaveProbe")).value === value) ++kept;
      await close();
    }
    console.log(`killed ${delay} ms after a commit: kept ${kept} of ${kTrials}`);
  }
} finally {
  server.close();
}
