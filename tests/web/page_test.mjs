// The browser build in headless Chromium, driven over the DevTools protocol:
// loads the page and waits for the first frame; taps PLAY with a finger and
// checks that the tap started the sound; plays by dragging the mouse and
// checks that the picture is not blank and moved; reloads and checks that the
// saved state came back from the browser's storage; and plays once more in a
// browser without that storage, whose saves must come back as failed.
//
//   node --experimental-websocket tests/web/page_test.mjs WEB_DIR [--screenshot FILE] [--seconds S]
//
// WEB_DIR holds index.html, sundae.js, sundae.wasm, sundae.data. Real time is
// needed: IndexedDB never finishes under Chromium's virtual time. Prints the
// figures (time to first frame, frames per second) as one JSON line.

import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';

const args = process.argv.slice(2);
const webDir = args[0];
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const screenshotFile = option('--screenshot', '');
const playSeconds = Number(option('--seconds', '40'));
const chromium = process.env.CHROMIUM || 'chromium';
const width = 540, height = 960;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const children = [];
const profile = mkdtempSync(join(tmpdir(), 'sundae-chromium-'));
function cleanup() {
  for (const c of children) c.kill('SIGKILL');
  try {
    rmSync(profile, { recursive: true, force: true, maxRetries: 5 });
  } catch {
    // Chromium's last writes may still land; the folder is in the temp dir.
  }
}
function fail(message) {
  console.error('page test: ' + message);
  cleanup();
  process.exit(1);
}
setTimeout(() => fail('took longer than 5 minutes'), 300000).unref();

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

// One DevTools session over the page's WebSocket.
class Session {
  constructor(url) {
    this.ws = new WebSocket(url);
    this.next = 1;
    this.pending = new Map();
    this.ws.onmessage = (event) => {
      const message = JSON.parse(event.data);
      if (message.method === 'Runtime.consoleAPICalled')
        console.error('page: ' + message.params.args.map((a) => a.value ?? a.description).join(' '));
      if (message.method === 'Runtime.exceptionThrown')
        console.error('page: ' + (message.params.exceptionDetails.exception?.description || '') + ' at ' + (message.params.exceptionDetails.stackTrace?.callFrames || []).map((f) => f.functionName).join(' < ').slice(0, 1500));
      const waiter = this.pending.get(message.id);
      if (!waiter) return;
      this.pending.delete(message.id);
      if (message.error) waiter.reject(new Error(JSON.stringify(message.error)));
      else waiter.resolve(message.result);
    };
  }
  open() {
    return new Promise((resolve, reject) => {
      this.ws.onopen = resolve;
      this.ws.onerror = () => reject(new Error('no DevTools connection'));
    });
  }
  send(method, params = {}) {
    const id = this.next++;
    this.ws.send(JSON.stringify({ id, method, params }));
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject }));
  }
  async evaluate(expression) {
    const r = await this.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error(`${expression}: ${JSON.stringify(r.exceptionDetails)}`);
    return r.result.value;
  }
  async waitFor(expression, seconds, what) {
    const end = Date.now() + seconds * 1000;
    for (;;) {
      const value = await this.evaluate(expression);
      if (value) return value;
      if (Date.now() > end) fail(`${what} did not happen within ${seconds} s`);
      await sleep(100);
    }
  }
  mouse(type, x, y) {
    return this.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', buttons: type === 'mouseReleased' ? 0 : 1, clickCount: 1 });
  }
}

// A PNG's pixels (8-bit RGB or RGBA, not interlaced, as Chromium writes them).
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

// A screenshot of the page, decoded, refused when it looks blank.
async function screenshot(s) {
  const png = Buffer.from((await s.send('Page.captureScreenshot', { format: 'png' })).data, 'base64');
  const image = decodePng(png);
  const counts = new Map();
  for (let i = 0; i < image.pixels.length; i += image.channels) {
    const key = (image.pixels[i] << 16) | (image.pixels[i + 1] << 8) | image.pixels[i + 2];
    counts.set(key, (counts.get(key) || 0) + 1);
  }
  const most = Math.max(...counts.values()) / (image.w * image.h);
  if (counts.size < 64 || most > 0.8)
    fail(`the screenshot looks blank (${counts.size} colours, ${Math.round(most * 100)}% one colour)`);
  return { png, image, colours: counts.size };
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

async function main() {
  const [, port] = await start('python3', ['-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', webDir],
                                /port (\d+)/);
  const base = `http://127.0.0.1:${port}/index.html`;
  const [, devtools] = await start(chromium, [
    '--headless=new', '--no-sandbox', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--no-first-run', '--mute-audio',
    `--window-size=${width},${height}`, `--user-data-dir=${profile}`, '--remote-debugging-port=0', 'about:blank',
  ], /DevTools listening on ws:\/\/127\.0\.0\.1:(\d+)\//);
  const targets = await (await fetch(`http://127.0.0.1:${devtools}/json/list`)).json();
  const page = targets.find((t) => t.type === 'page');
  const s = new Session(page.webSocketDebuggerUrl);
  await s.open();
  await s.send('Page.enable');
  await s.send('Runtime.enable');
  await s.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile: false });

  await s.send('Page.navigate', { url: base });
  await s.waitFor('window.sundaeFrames > 0', 120, 'the first frame');
  const firstFrameMs = await s.evaluate('window.sundaeFirstFrameAt');

  // Sound goes through SDL's WebAudio output, which the browser holds until a
  // gesture: the first tap resumes it.
  const audio = "Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'";
  const audioBefore = await s.evaluate(audio);
  // PLAY on the home screen, then hold below the top bar (which starts the
  // run) and steer left and right.
  const box = await s.evaluate(`(() => { const r = canvas.getBoundingClientRect();
                                        return [r.left, r.top, r.width, r.height]; })()`);
  const cx = box[0] + box[2] / 2, cy = box[1] + box[3] * 0.75;
  // PLAY with a finger, the run with the mouse: both are input.
  const play = [{ x: cx, y: box[1] + box[3] * 0.7, id: 1 }];
  await s.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: play });
  await sleep(100);
  await s.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await s.waitFor(`Module.FS.readFile('/data/prefs.txt', { encoding: 'utf8' }).includes('level_no')`, 30, 'the game scene');
  await s.waitFor(`${audio} === 'running'`, 10, `sound after the first tap (it was ${audioBefore})`);
  await sleep(2000);
  const before = await screenshot(s);
  const framesBefore = await s.evaluate('window.sundaeFrames');
  const playStart = Date.now();
  await s.mouse('mousePressed', cx, cy);
  let x = cx;
  while (Date.now() - playStart < playSeconds * 1000) {
    const t = (Date.now() - playStart) / 1000;
    x = cx + Math.sin(t * 1.5) * box[2] * 0.08;
    await s.mouse('mouseMoved', x, cy);
    await sleep(50);
  }
  await s.mouse('mouseReleased', x, cy);
  const playedMs = Date.now() - playStart;
  const fps = ((await s.evaluate('window.sundaeFrames')) - framesBefore) / (playedMs / 1000);

  const shot = await screenshot(s);
  if (screenshotFile) writeFileSync(screenshotFile, shot.png);
  const changed = differing(before, shot);
  if (changed < 0.05) fail(`dragging changed ${Math.round(changed * 100)}% of the picture; the run did not move`);

  // What the game flushed must be in the browser's storage after a reload,
  // before the game starts, and the game must go on from it.
  await s.waitFor('Module.sundaeStorage.saves > 0 && !Module.sundaeStorage.busy', 30, 'a save');
  const saved = await s.evaluate(prefsText);
  if (!saved.includes('level_no')) fail(`the game saved no progress:\n${saved}`);
  await s.evaluate('window.sundaeBeforeReload = true');
  await s.send('Page.reload', { ignoreCache: false });
  await s.waitFor('!window.sundaeBeforeReload && window.Module && Module.sundaeStorage && Module.sundaeStorage.state === 1',
                  60, 'reading the storage back');
  const restored = await s.evaluate(prefsText);
  if (restored !== saved) fail(`after the reload the saved state reads\n${restored}\ninstead of\n${saved}`);
  await s.waitFor('window.sundaeFrames > 0', 120, 'the first frame after the reload');
  const failures = await s.evaluate('Module.sundaeStorage.failures');
  if (failures !== 0) fail(`${failures} save(s) failed`);

  // A browser without IndexedDB: the game starts from defaults and plays, and
  // its flushes come back as failed saves (which the game shows as a toast).
  await s.send('Page.addScriptToEvaluateOnNewDocument', {
    source: "Object.defineProperty(window, 'indexedDB', { value: undefined, configurable: true });",
  });
  await s.evaluate('window.sundaeBeforeReload = true');
  await s.send('Page.reload', { ignoreCache: false });
  await s.waitFor('!window.sundaeBeforeReload && window.sundaeFrames > 10', 120, 'the game without storage');
  const without = await s.evaluate('[Module.sundaeStorage.state, Module.sundaeStorage.failures]');
  if (without[0] !== 2 || without[1] < 1) fail(`without IndexedDB the storage reads ${JSON.stringify(without)}`);

  console.log(JSON.stringify({ audioBefore, firstFrameMs: Math.round(firstFrameMs), fps: Math.round(fps * 10) / 10,
                               playedSeconds: Math.round(playedMs / 100) / 10, colours: shot.colours,
                               changed: Math.round(changed * 100) / 100,
                               saved: saved.split('\n').filter((l) => l.includes('\t')).map((l) => l.replace('\t', '=')) }));
  cleanup();
}

main().catch((e) => fail(e.stack || String(e)));
