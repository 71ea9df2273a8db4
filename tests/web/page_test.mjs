// The browser build in headless Chromium, driven over the DevTools protocol
// (tests/web/devtools.mjs), as a phone's player meets it:
//   - installable: the manifest's fields and icons, Chromium's own
//     installability check, a service worker that controls the page;
//   - played: PLAY tapped with a finger starts the sound; a run played by
//     dragging the mouse moves the picture and vibrates (the Vibration API,
//     stubbed to record) with the game's durations;
//   - hidden: the frames stop and the sound holds; shown, both go on;
//   - kept: after a reload the saved state is back; with vibration turned off
//     in it, a run asks for no vibration;
//   - offline: a reload with the network cut draws a picture that moves;
//   - crisp and touch-first: at devicePixelRatio 2 and 3 (and a big screen
//     under the pixel budget) the canvas's buffer is its CSS size times the
//     ratio, a finger's position reaches the game scaled so, a dragged finger
//     moves the run, and a second finger does not take the pointer; turned
//     sideways and back, the canvas is re-laid (with the hint sideways);
//   - without IndexedDB the game plays and its saves come back as failed.
//
//   node --experimental-websocket tests/web/page_test.mjs WEB_DIR [--screenshots DIR] [--seconds S]
//
// WEB_DIR holds the built page (index.html, sundae.js, sundae.wasm,
// sundae.data, the manifest, the icons, sw.js). Real time is needed: IndexedDB
// never finishes under Chromium's virtual time. --screenshots writes the page
// there: web.png (540x960 after a run) and at 360x640 ratio 3 and 1080x1920
// ratio 2 (shown at half its pixels). Prints the figures (time to
// first frame, cold and from the worker's cache; frames per second) as one JSON line.

import { spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';

import { launch } from './devtools.mjs';

const args = process.argv.slice(2);
const webDir = args[0];
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const screenshotDir = option('--screenshots', '');
const playSeconds = Number(option('--seconds', '30'));
const width = 540, height = 960;
// What the game vibrates for: a cone stacked, an obstacle hit, a level won (ms).
const kVibrations = [25, 30];
const kPixelBudget = 1080 * 1920;  // as index.html caps the drawing buffer

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const children = [];
let browser = null;
function cleanup() {
  browser?.close();
  for (const c of children) c.kill('SIGKILL');
}
function fail(message) {
  console.error('page test: ' + message);
  cleanup();
  process.exit(1);
}
setTimeout(() => fail('took longer than 6 minutes'), 360000).unref();

// Starts a child and resolves with the first match of `pattern` in its output.
function start(command, argv, pattern) {
  const child = spawn(command, argv, { stdio: ['ignore', 'pipe', 'pipe'] });
  children.push(child);
  return new Promise((resolve, reject) => {
    let seen = '';
    const look = (chunk) => {
      seen += chunk;
      const m = pattern.exec(seen);
      if (m) resolve(m);
    };
    child.stdout.on('data', look);
    child.stderr.on('data', look);
    child.on('exit', (code) => reject(new Error(`${command} exited (${code}): ${seen.slice(-2000)}`)));
  });
}

// A PNG's pixels (8-bit RGB or RGBA, not interlaced, as Chromium and our renderer write them).
function decodePng(buffer) {
  let pos = 8, w = 0, h = 0, channels = 0;
  const idat = [];
  while (pos < buffer.length) {
    const length = buffer.readUInt32BE(pos);
    const type = buffer.toString('latin1', pos + 4, pos + 8);
    const data = buffer.subarray(pos + 8, pos + 8 + length);
    if (type === 'IHDR') {
      w = data.readUInt32BE(0);
      h = data.readUInt32BE(4);
      channels = { 2: 3, 6: 4 }[data[9]];
      if (data[8] !== 8 || !channels || data[12] !== 0) fail('unexpected PNG format');
    } else if (type === 'IDAT') {
      idat.push(data);
    }
    pos += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = w * channels;
  const out = Buffer.alloc(h * stride);
  for (let y = 0; y < h; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? out[y * stride + x - channels] : 0;
      const b = y > 0 ? out[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? out[(y - 1) * stride + x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[y * stride + x] = v & 255;
    }
  }
  return { w, h, channels, pixels: out };
}

// Refuses a picture that looks blank; returns its number of colours.
function notBlank(image, what) {
  const counts = new Map();
  for (let i = 0; i < image.pixels.length; i += image.channels) {
    const key = (image.pixels[i] << 16) | (image.pixels[i + 1] << 8) | image.pixels[i + 2];
    counts.set(key, (counts.get(key) || 0) + 1);
  }
  // A loop, not Math.max(...): a colourful picture has more colours than a
  // call may take arguments.
  let top = 0;
  for (const n of counts.values()) if (n > top) top = n;
  const most = top / (image.w * image.h);
  if (counts.size < 64 || most > 0.8)
    fail(`${what} looks blank (${counts.size} colours, ${Math.round(most * 100)}% one colour)`);
  return counts.size;
}

// A screenshot of the page, decoded, refused when it looks blank.
async function screenshot(s, params = {}) {
  const png = Buffer.from((await s.send('Page.captureScreenshot', { format: 'png', ...params })).data, 'base64');
  const image = decodePng(png);
  return { png, image, colours: notBlank(image, 'the screenshot') };
}

// The share of pixels that differ clearly between two screenshots.
function differing(a, b) {
  const pa = a.image.pixels, pb = b.image.pixels, n = a.image.channels;
  if (pa.length !== pb.length) return 1;
  let count = 0;
  for (let i = 0; i < pa.length; i += n) {
    if (Math.abs(pa[i] - pb[i]) + Math.abs(pa[i + 1] - pb[i + 1]) + Math.abs(pa[i + 2] - pb[i + 2]) > 48) count++;
  }
  return count / (pa.length / n);
}

// The prefs file as the page's file system holds it ('' when there is none).
const prefsText = `(() => { try { return Module.FS.readFile('/data/prefs.txt', { encoding: 'utf8' }); }
                         catch (e) { return ''; } })()`;
// Rewrites one saved value as the game's store writes its file (sorted keys,
// a count and an FNV-1a checksum), then copies it to IndexedDB.
const setPref = (key, value) => `(() => {
  const text = Module.FS.readFile('/data/prefs.txt', { encoding: 'utf8' });
  const values = new Map(text.split('\\n').filter((l) => l.includes('\\t')).map((l) => l.split('\\t')));
  values.set(${JSON.stringify(key)}, ${JSON.stringify(String(value))});
  const keys = [...values.keys()].sort();
  let body = 'sundae-prefs 1\\n' + keys.map((k) => k + '\\t' + values.get(k) + '\\n').join('');
  let h = 0xcbf29ce484222325n;
  for (const byte of new TextEncoder().encode(body)) h = ((h ^ BigInt(byte)) * 0x100000001b3n) & 0xffffffffffffffffn;
  Module.FS.writeFile('/data/prefs.txt', body + 'end ' + keys.length + ' ' + h.toString(16).padStart(16, '0') + '\\n');
  Module.sundaeStorage.save();
})()`;

// Records what the game asks of the Vibration API, from the page's start.
const kVibrationRecorder = `window.sundaeVibrations = [];
  Object.defineProperty(Navigator.prototype, 'vibrate', { configurable: true,
    value: function (pattern) { window.sundaeVibrations.push(pattern); return true; } });`;

// The page as Chromium sees it: shown or hidden (visibilityState, then the event).
const setVisibility = (state) => `(() => {
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => '${state}' });
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => ${state === 'hidden'} });
  document.dispatchEvent(new Event('visibilitychange'));
})()`;
const audioState = "Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'";
const canvasBox = `(() => { const r = canvas.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()`;

async function reload(s, what, ready = 'window.sundaeFrames > 0') {
  await s.evaluate('window.sundaeBeforeReload = true');
  await s.send('Page.reload', { ignoreCache: false });
  await s.waitFor(`!window.sundaeBeforeReload && ${ready}`, 120, what);
}

// PLAY on the home screen with a finger; then the game scene is up.
async function tapPlay(s, box) {
  const play = [{ x: box[0] + box[2] / 2, y: box[1] + box[3] * 0.7, id: 1 }];
  await s.touch('touchStart', play);
  await sleep(100);
  await s.touch('touchEnd', []);
  await s.waitFor(`${prefsText}.includes('level_no')`, 30, 'the game scene');
}

// Holds the mouse below the top bar (which starts the run) and steers left
// and right for `seconds`.
async function dragRun(s, box, seconds) {
  const cx = box[0] + box[2] / 2, cy = box[1] + box[3] * 0.75;
  const begin = Date.now();
  await s.mouse('mousePressed', cx, cy);
  let x = cx;
  while (Date.now() - begin < seconds * 1000) {
    x = cx + Math.sin((Date.now() - begin) / 1000 * 1.5) * box[2] * 0.08;
    await s.mouse('mouseMoved', x, cy);
    await sleep(50);
  }
  await s.mouse('mouseReleased', x, cy);
  return Date.now() - begin;
}

async function installable(s, base) {
  const manifest = await (await fetch(new URL('manifest.webmanifest', base))).json();
  const expected = { name: 'Sundae Rush', short_name: 'Sundae Rush', start_url: './', scope: './',
                     display: 'fullscreen', orientation: 'portrait' };
  for (const [key, value] of Object.entries(expected))
    if (manifest[key] !== value) fail(`the manifest's ${key} is ${JSON.stringify(manifest[key])}, not ${value}`);
  if (!/^#[0-9a-f]{6}$/.test(manifest.theme_color) || manifest.background_color !== manifest.theme_color)
    fail(`the manifest's colours are ${manifest.theme_color} and ${manifest.background_color}`);
  const icons = [['192x192', 'any'], ['512x512', 'any'], ['512x512', 'maskable']];
  for (const [sizes, purpose] of icons) {
    const icon = manifest.icons.find((i) => i.sizes === sizes && i.purpose === purpose);
    if (!icon) fail(`the manifest has no ${purpose} icon of ${sizes}`);
    const image = decodePng(Buffer.from(await (await fetch(new URL(icon.src, base))).arrayBuffer()));
    if (`${image.w}x${image.h}` !== sizes) fail(`${icon.src} is ${image.w}x${image.h}, not ${sizes}`);
    notBlank(image, icon.src);
  }
  const { errors } = await s.send('Page.getAppManifest');
  if (errors.length) fail(`Chromium reads the manifest with errors: ${JSON.stringify(errors)}`);
  // Chromium checks after the worker took the page; give it a moment to settle.
  let problems = [];
  for (let i = 0; i < 50; i++) {
    problems = (await s.send('Page.getInstallabilityErrors')).installabilityErrors;
    if (!problems.length) break;
    await sleep(200);
  }
  if (problems.length) fail(`Chromium would not install the page: ${JSON.stringify(problems)}`);
}

async function main() {
  const [, port] = await start('python3', ['-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', webDir],
                                /port (\d+)/);
  const base = `http://127.0.0.1:${port}/index.html`;
  browser = await launch({ width, height });
  const s = await browser.newPage();
  await s.send('Network.enable');
  await s.send('Page.addScriptToEvaluateOnNewDocument', { source: kVibrationRecorder });
  await s.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile: false });

  await s.send('Page.navigate', { url: base });
  await s.waitFor('window.sundaeFrames > 0', 120, 'the first frame');
  const firstFrameMs = await s.evaluate('window.sundaeFirstFrameAt');
  await s.waitFor('navigator.serviceWorker.controller !== null', 60, 'the service worker taking the page');
  await installable(s, base);

  // Sound goes through SDL's WebAudio output, which the browser holds until a
  // gesture: the first tap resumes it.
  const audioBefore = await s.evaluate(audioState);
  const box = await s.evaluate(canvasBox);
  await tapPlay(s, box);
  await s.waitFor(`${audioState} === 'running'`, 10, `sound after the first tap (it was ${audioBefore})`);
  await sleep(2000);
  const before = await screenshot(s);
  const framesBefore = await s.evaluate('window.sundaeFrames');
  const playedMs = await dragRun(s, box, playSeconds);
  const fps = ((await s.evaluate('window.sundaeFrames')) - framesBefore) / (playedMs / 1000);
  const shot = await screenshot(s);
  if (screenshotDir) writeFileSync(join(screenshotDir, 'web.png'), shot.png);
  const changed = differing(before, shot);
  if (changed < 0.05) fail(`dragging changed ${Math.round(changed * 100)}% of the picture; the run did not move`);
  const vibrations = await s.evaluate('window.sundaeVibrations');
  if (!vibrations.length || vibrations.some((v) => !kVibrations.includes(v)))
    fail(`a run with vibration on asked the Vibration API for ${JSON.stringify(vibrations)}`);

  // Hidden, the game stops and holds its sound; shown, it goes on.
  await s.evaluate(setVisibility('hidden'));
  const hiddenAt = await s.evaluate('[window.sundaeFrames, ' + audioState + ']');
  await sleep(1000);
  const stillHidden = await s.evaluate('[window.sundaeFrames, ' + audioState + ']');
  if (stillHidden[0] !== hiddenAt[0] || stillHidden[1] !== 'suspended')
    fail(`a hidden page drew ${stillHidden[0] - hiddenAt[0]} frames with its sound ${stillHidden[1]}`);
  await s.evaluate(setVisibility('visible'));
  await s.waitFor(`window.sundaeFrames > ${stillHidden[0] + 10} && ${audioState} === 'running'`, 10,
                  'the game going on when shown');

  // What the game flushed must be in the browser's storage after a reload,
  // before the game starts, and the game must go on from it.
  await s.waitFor('Module.sundaeStorage.saves > 0 && !Module.sundaeStorage.busy', 30, 'a save');
  const saved = await s.evaluate(prefsText);
  if (!saved.includes('level_no')) fail(`the game saved no progress:\n${saved}`);
  await reload(s, 'reading the storage back', 'window.Module && Module.sundaeStorage && Module.sundaeStorage.state === 1');
  const restored = await s.evaluate(prefsText);
  if (restored !== saved) fail(`after the reload the saved state reads\n${restored}\ninstead of\n${saved}`);
  await s.waitFor('window.sundaeFrames > 0', 120, 'the first frame after the reload');
  const warmFirstFrameMs = await s.evaluate('window.sundaeFirstFrameAt');
  const failures = await s.evaluate('Module.sundaeStorage.failures');
  if (failures !== 0) fail(`${failures} save(s) failed`);

  // Vibration turned off in the saved state: a run asks for none.
  await s.evaluate(setVisibility('hidden'));  // the game writes nothing over it meanwhile
  await s.evaluate(setPref('vibration', 0));
  await s.waitFor('!Module.sundaeStorage.busy && Module.sundaeStorage.failures === 0', 30, 'saving the setting');
  await reload(s, 'the game with vibration off');
  await tapPlay(s, box);
  await dragRun(s, box, playSeconds / 2);
  const quiet = await s.evaluate('window.sundaeVibrations');
  if (quiet.length) fail(`with vibration off the game asked for ${JSON.stringify(quiet)}`);

  // Offline: the worker's cache starts the game, and it plays.
  await s.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  await reload(s, 'the first frame offline');
  const offlineFirstFrameMs = await s.evaluate('window.sundaeFirstFrameAt');
  await tapPlay(s, box);
  const offlineBefore = await screenshot(s);
  await dragRun(s, box, 3);
  const offlineChanged = differing(offlineBefore, await screenshot(s));
  if (offlineChanged < 0.05) fail(`offline, dragging changed ${Math.round(offlineChanged * 100)}% of the picture`);
  await s.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });

  // Phones: the buffer at the device's ratio, fingers mapped to it.
  const phones = [
    { width: 360, height: 640, ratio: 3, shot: 'web-360x640-dpr3.png', scale: 1 },
    { width: 412, height: 915, ratio: 2, turn: true },
    { width: 1080, height: 1920, ratio: 2, shot: 'web-1080x1920-dpr2.png', scale: 0.5 },
  ];
  const sizes = [];
  for (const phone of phones) {
    const p = await browser.newPage();
    await p.send('Emulation.setDeviceMetricsOverride', { width: phone.width, height: phone.height,
                                                        deviceScaleFactor: phone.ratio, mobile: true });
    await p.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    await p.send('Page.navigate', { url: base });
    await p.waitFor('window.sundaeFrames > 0', 120, `the first frame at ${phone.width}x${phone.height}`);
    const [css, buffer] = await p.evaluate(`[[canvas.clientWidth, canvas.clientHeight], [canvas.width, canvas.height]]`);
    const ratio = Math.min(phone.ratio, Math.sqrt(kPixelBudget / (css[0] * css[1])));
    const want = [Math.round(css[0] * ratio), Math.round(css[1] * ratio)];
    if (buffer[0] !== want[0] || buffer[1] !== want[1] || buffer[0] * buffer[1] > kPixelBudget * 1.01)
      fail(`at ${phone.width}x${phone.height} ratio ${phone.ratio} the canvas of ${css} draws ${buffer}, not ${want}`);
    sizes.push(`${phone.width}x${phone.height}@${phone.ratio}: ${buffer.join('x')}`);

    const pbox = await p.evaluate(canvasBox);
    await tapPlay(p, pbox);
    await sleep(1000);
    const atStart = await screenshot(p);
    // A finger held and dragged: the game's pointer is where it is, in buffer pixels.
    const finger = (x, y, id = 1) => ({ x: pbox[0] + pbox[2] * x, y: pbox[1] + pbox[3] * y, id });
    const pointer = `[Module._sundae_pointer(0), Module._sundae_pointer(1)]`;
    const expectPointer = async (x, y, what) => {
      await sleep(200);
      const at = await p.evaluate(pointer);
      const want = [x * buffer[0], (1 - y) * buffer[1]];
      if (Math.abs(at[0] - want[0]) > 2 * ratio || Math.abs(at[1] - want[1]) > 2 * ratio)
        fail(`at ratio ${phone.ratio} ${what} reached the game at ${at.map(Math.round)}, not ${want.map(Math.round)}`);
    };
    await p.touch('touchStart', [finger(0.5, 0.75)]);
    for (let i = 1; i <= 10; i++) {
      await p.touch('touchMove', [finger(0.5 - 0.02 * i, 0.75)]);
      await sleep(50);
    }
    await expectPointer(0.3, 0.75, 'a dragged finger');
    // A second finger comes and moves: the first one still steers.
    await p.touch('touchStart', [finger(0.3, 0.75), finger(0.8, 0.4, 2)]);
    await p.touch('touchMove', [finger(0.3, 0.75), finger(0.9, 0.3, 2)]);
    await expectPointer(0.3, 0.75, 'a second finger');
    for (let i = 1; i <= 10; i++) {
      await p.touch('touchMove', [finger(0.3 + 0.04 * i, 0.75), finger(0.9, 0.3, 2)]);
      await sleep(50);
    }
    await expectPointer(0.7, 0.75, 'the first finger beside a second one');
    await sleep(1500);
    const moved = differing(atStart, await screenshot(p));
    await p.touch('touchEnd', []);
    if (moved < 0.05) fail(`at ratio ${phone.ratio} a dragged finger changed ${Math.round(moved * 100)}% of the picture`);
    if (screenshotDir && phone.shot) {
      const shot = await screenshot(p, { clip: { x: 0, y: 0, width: phone.width, height: phone.height, scale: phone.scale } });
      writeFileSync(join(screenshotDir, phone.shot), shot.png);
    }
    if (phone.turn) {
      // Turned sideways: a centred portrait view with the hint, its buffer
      // re-laid; upright again, the whole screen as before.
      const relaid = (w, h, hint) => `canvas.width === Math.round(canvas.clientWidth * ${phone.ratio}) &&
        canvas.clientHeight < ${h} && canvas.clientWidth <= ${w} &&
        getComputedStyle(document.getElementById('turn')).display === '${hint ? 'block' : 'none'}'`;
      await p.send('Emulation.setDeviceMetricsOverride', { width: phone.height, height: phone.width,
                                                          deviceScaleFactor: phone.ratio, mobile: true });
      await p.waitFor(relaid(phone.height, phone.width, true), 10, 'the canvas re-laid sideways');
      await p.send('Emulation.setDeviceMetricsOverride', { width: phone.width, height: phone.height,
                                                          deviceScaleFactor: phone.ratio, mobile: true });
      await p.waitFor(`canvas.width === ${buffer[0]} && canvas.height === ${buffer[1]} &&
                       getComputedStyle(document.getElementById('turn')).display === 'none'`, 10, 'the canvas upright again');
      const frames = await p.evaluate('window.sundaeFrames');
      await p.waitFor(`window.sundaeFrames > ${frames + 10}`, 10, 'frames after the turns');
    }
    await browser.send('Target.closeTarget', { targetId: p.targetId });
  }

  // A browser without IndexedDB: the game starts from defaults and plays, and
  // its flushes come back as failed saves (which the game shows as a toast).
  s.onConsole = (line) => console.error('page (expected without storage): ' + line);
  await s.send('Page.addScriptToEvaluateOnNewDocument', {
    source: "Object.defineProperty(window, 'indexedDB', { value: undefined, configurable: true });",
  });
  await reload(s, 'the game without storage', 'window.sundaeFrames > 10');
  const without = await s.evaluate('[Module.sundaeStorage.state, Module.sundaeStorage.failures]');
  if (without[0] !== 2 || without[1] < 1) fail(`without IndexedDB the storage reads ${JSON.stringify(without)}`);

  console.log(JSON.stringify({ audioBefore, firstFrameMs: Math.round(firstFrameMs),
                               warmFirstFrameMs: Math.round(warmFirstFrameMs),
                               offlineFirstFrameMs: Math.round(offlineFirstFrameMs),
                               fps: Math.round(fps * 10) / 10, playedSeconds: Math.round(playedMs / 100) / 10,
                               colours: shot.colours, changed: Math.round(changed * 100) / 100,
                               vibrations: vibrations.length, buffers: sizes,
                               saved: saved.split('\n').filter((l) => l.includes('\t')).map((l) => l.replace('\t', '=')) }));
  cleanup();
}

main().catch((e) => fail(e.stack || String(e)));
