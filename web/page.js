// The page around the wasm game: portrait sizing, the loading bar, the saved-data folder,
// sound unlock and window.crowdrun, the control bridge (the --control protocol from JavaScript).
"use strict";

(() => {
  const canvas = document.getElementById("canvas");
  const loading = document.getElementById("loading");
  const fill = document.getElementById("fill");
  const statusLine = document.getElementById("status");

  // Full viewport while the screen is upright; on a wide screen a centred portrait box. The
  // level workshop is a desk tool: its panels take the whole window.
  const kPortrait = 9 / 16;
  const wholeWindow = new URLSearchParams(location.search).has("editor");
  function layout() {
    const w = window.innerWidth, h = window.innerHeight;
    const boxW = wholeWindow || w / h <= 3 / 4 ? w : Math.round(h * kPortrait);
    canvas.style.width = boxW + "px";
    canvas.style.height = h + "px";
  }
  window.addEventListener("resize", layout);
  window.addEventListener("orientationchange", layout);
  layout();

  // The browser makes mouse events out of touches unless told not to; SDL reads both, and the
  // game would see every tap twice.
  for (const type of ["touchstart", "touchmove", "touchend", "touchcancel"]) {
    canvas.addEventListener(type, (e) => e.preventDefault(), {passive: false});
  }

  // Browsers start audio suspended until a gesture: resume every context on the first one.
  const audioContexts = [];
  for (const name of ["AudioContext", "webkitAudioContext"]) {
    const Base = window[name];
    if (!Base) continue;
    window[name] = class extends Base {
      constructor(...args) {
        super(...args);
        audioContexts.push(this);
      }
    };
  }
  function unlockAudio() {
    for (const context of audioContexts) if (context.state !== "running") context.resume();
  }
  for (const type of ["pointerdown", "touchend", "keydown"]) window.addEventListener(type, unlockAudio, {capture: true});

  // Download progress of the wasm and the packed content, as one bar.
  const progress = {wasm: [0, 0], data: [0, 0]};
  function showProgress() {
    const loaded = progress.wasm[0] + progress.data[0];
    const total = Math.max(progress.wasm[1] + progress.data[1], 1);
    fill.style.width = Math.min(100, (100 * loaded) / total).toFixed(1) + "%";
    statusLine.textContent = total > 1 ? `Loading… ${(loaded / 1048576).toFixed(1)} / ${(total / 1048576).toFixed(1)} MB` : "Loading…";
  }
  function fail(text) {
    loading.classList.add("failed");
    statusLine.textContent = text;
  }

  // A compressed response's Content-Length counts the compressed bytes: the size comes from the
  // build's own list then (build-info.js).
  async function fetchWithProgress(url, slot) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`${url}: ${response.status}`);
    const known = window.crowdrunBuild && window.crowdrunBuild.sizes[url];
    const total = known || (response.headers.get("Content-Encoding") ? 0 : Number(response.headers.get("Content-Length")) || 0);
    progress[slot][1] = total;
    if (!response.body || !total) return new Uint8Array(await response.arrayBuffer());
    const reader = response.body.getReader();
    let bytes = new Uint8Array(total);
    let at = 0;
    for (;;) {
      const {done, value} = await reader.read();
      if (done) break;
      if (at + value.length > bytes.length) {
        const grown = new Uint8Array(Math.max(bytes.length * 2, at + value.length));
        grown.set(bytes.subarray(0, at));
        bytes = grown;
      }
      bytes.set(value, at);
      at += value.length;
      progress[slot][0] = Math.min(at, total);
      showProgress();
    }
    return bytes.subarray(0, at);
  }

  // Offline play after the first visit (browsers allow workers on https and on this machine only).
  if ("serviceWorker" in navigator && window.isSecureContext) {
    window.addEventListener("load", () => {
      navigator.serviceWorker.register("sw.js").catch((error) => console.warn("offline copy: " + error.message));
    });
  }

  const params = new URLSearchParams(location.search);
  const frame = {count: 0, updateMs: 0, renderMs: 0, firstMs: null};
  let resolveReady;
  const ready = new Promise((resolve) => (resolveReady = resolve));

  window.Module = {
    canvas,
    // Extra program options for developers and tests: ?args=--scene%20Main; ?editor opens the
    // level workshop.
    arguments: (params.has("editor") ? ["--editor"] : []).concat((params.get("args") || "").split(" ").filter(Boolean)),
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    setStatus: (text) => {
      const m = /\((\d+)\/(\d+)\)/.exec(text || "");
      if (m) {
        progress.data = [Number(m[1]), Number(m[2])];
        showProgress();
      }
    },
    instantiateWasm: (imports, done) => {
      fetchWithProgress("crowdrun.wasm", "wasm")
        .then((bytes) => WebAssembly.instantiate(bytes, imports))
        .then((result) => done(result.instance, result.module))
        .catch((error) => fail("The game could not be loaded: " + error.message));
      return {};
    },
    preRun: [() => {
      // Saved progress: an IndexedDB-backed folder, read back before main() opens the store. The
      // store writes each commit through to it (SqliteStore.cpp).
      FS.mkdir("/data");
      FS.mount(IDBFS, {}, "/data");
      ENV.XDG_DATA_HOME = "/data";
      // Synthesised sounds and the font bake are kept there too: made on the first visit only.
      ENV.XDG_CACHE_HOME = "/data/cache";
      addRunDependency("crowdrun-data");
      FS.syncfs(true, (error) => {
        if (error) console.warn("store: reading saved progress failed: " + error);
        removeRunDependency("crowdrun-data");
      });
    }],
    onFrame: (count, updateMs, renderMs) => {
      frame.count = count;
      frame.updateMs = updateMs;
      frame.renderMs = renderMs;
      if (frame.firstMs !== null) return;
      frame.firstMs = performance.now();  // since navigation began
      loading.classList.add("done");
      canvas.focus();
      resolveReady();
    },
    onAbort: (what) => fail("The game stopped: " + what),
  };

  window.addEventListener("error", (e) => {
    if (frame.firstMs === null) fail("The game could not start: " + e.message);
  });

  window.crowdrun = {
    // One --control command; the answer as an object ({ok: true, value: ...}).
    control(line) {
      if (!window.Module.ccall || frame.firstMs === null) return {ok: false, error: "the game is not running yet"};
      return JSON.parse(window.Module.ccall("crowdrun_control", "string", ["string"], [String(line)]));
    },
    // Resolves once the first frame is on the canvas.
    ready,
    frame,
    // True once every committed store write is in IndexedDB.
    saved() {
      const state = window.Module.storeSync;
      return !state || (state.pending === 0 && !state.retry);
    },
  };
})();
