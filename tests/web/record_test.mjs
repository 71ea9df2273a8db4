// The page's record control in headless Chromium: the page opened with
// ?record shows a "Stop recording" button; a session is played (PLAY with a
// finger, a drag with the mouse), the button is pressed, the replay it hands
// over is written to a file and the native sundae-sim verifies it: the
// browser's run replays headless to the same state.
//
//   node --experimental-websocket tests/web/record_test.mjs WEB_DIR SUNDAE_SIM

import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const [webDir, sim] = process.argv.slice(2);
const chromium = process.env.CHROMIUM || 'chromium';
const width = 540, height = 960;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const children = [];
const profile = mkdtempSync(join(tmpdir(), 'sundae-record-'));
function cleanup() {
  for (const c of children) c.kill('SIGKILL');
  try {
    rmSync(profile, { recursive: true, force: true, maxRetries: 5 });
  } catch {
    // Chromium's last writes may still land; the folder is in the temp dir.
  }
}
function fail(message) {
  console.error('record test: ' + message);
  cleanup();
  process.exit(1);
}
setTimeout(() => fail('took longer than 4 minutes'), 240000).unref();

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

// The few DevTools calls this test needs.
async function connect(url) {
  const ws = new WebSocket(url);
  const pending = new Map();
  let next = 1;
  ws.onmessage = (event) => {
    const message = JSON.parse(event.data);
    const waiter = pending.get(message.id);
    if (!waiter) return;
    pending.delete(message.id);
    if (message.error) waiter.reject(new Error(JSON.stringify(message.error)));
    else waiter.resolve(message.result);
  };
  await new Promise((resolve, reject) => {
    ws.onopen = resolve;
    ws.onerror = () => reject(new Error('no DevTools connection'));
  });
  const send = (method, params = {}) => {
    const id = next++;
    ws.send(JSON.stringify({ id, method, params }));
    return new Promise((resolve, reject) => pending.set(id, { resolve, reject }));
  };
  const evaluate = async (expression) => {
    const r = await send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error(`${expression}: ${JSON.stringify(r.exceptionDetails)}`);
    return r.result.value;
  };
  const waitFor = async (expression, seconds, what) => {
    const end = Date.now() + seconds * 1000;
    for (;;) {
      const value = await evaluate(expression);
      if (value) return value;
      if (Date.now() > end) fail(`${what} did not happen within ${seconds} s`);
      await sleep(100);
    }
  };
  const mouse = (type, x, y) =>
    send('Input.dispatchMouseEvent', { type, x, y, button: 'left', buttons: type === 'mouseReleased' ? 0 : 1, clickCount: 1 });
  return { send, evaluate, waitFor, mouse };
}

async function main() {
  const [, port] = await start('python3', ['-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', webDir],
                                /port (\d+)/);
  const [, devtools] = await start(chromium, [
    '--headless=new', '--no-sandbox', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--no-first-run', '--mute-audio',
    `--window-size=${width},${height}`, `--user-data-dir=${profile}`, '--remote-debugging-port=0', 'about:blank',
  ], /DevTools listening on ws:\/\/127\.0\.0\.1:(\d+)\//);
  const targets = await (await fetch(`http://127.0.0.1:${devtools}/json/list`)).json();
  const s = await connect(targets.find((t) => t.type === 'page').webSocketDebuggerUrl);
  await s.send('Runtime.enable');
  await s.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile: false });
  await s.send('Page.navigate', { url: `http://127.0.0.1:${port}/index.html?record&seed=5` });
  await s.waitFor('window.sundaeFrames > 0', 120, 'the first frame');
  if (!(await s.evaluate(`[...document.querySelectorAll('button')].some((b) => /Stop recording/.test(b.textContent))`)))
    fail('the page opened with ?record shows no "Stop recording" button');

  const box = await s.evaluate(`(() => { const r = canvas.getBoundingClientRect();
                                        return [r.left, r.top, r.width, r.height]; })()`);
  const cx = box[0] + box[2] / 2, cy = box[1] + box[3] * 0.75;
  const play = [{ x: cx, y: box[1] + box[3] * 0.7, id: 1 }];
  await s.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: play });
  await sleep(100);
  await s.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await sleep(2500);
  await s.mouse('mousePressed', cx, cy);
  for (let i = 0; i < 30; ++i) {
    await s.mouse('mouseMoved', cx + Math.sin(i / 5) * box[2] * 0.1, cy);
    await sleep(50);
  }
  await s.mouse('mouseReleased', cx, cy);
  await sleep(500);
  await s.evaluate(`[...document.querySelectorAll('button')].find((b) => /Stop recording/.test(b.textContent)).click()`);
  await s.waitFor('window.sundaeReplay || window.sundaeReplayError', 30, 'the replay');
  const error = await s.evaluate('window.sundaeReplayError || ""');
  if (error) fail(`the page could not write the replay: ${error}`);
  const replay = await s.evaluate('window.sundaeReplay');
  for (const [what, pattern] of [['a finger', /^finger down /m], ['the mouse', /^press /m], ['frame times', /^delta /m],
                                 ['the seed', /^# replay seed 5$/m], ['digests', /^digest /m]])
    if (!pattern.test(replay)) fail(`the replay holds no ${what}:\n${replay.slice(0, 3000)}`);

  const file = join(profile, 'browser-replay.sim');
  writeFileSync(file, replay);
  const r = spawnSync(sim, ['--verify', file], { encoding: 'utf8', timeout: 120000 });
  if (r.status !== 0) fail(`sundae-sim --verify: exit ${r.status}\n${(r.stderr || '').slice(-3000)}`);
  console.log(JSON.stringify({ replayLines: replay.split('\n').length, verified: r.stderr.trim().split('\n').pop() }));
  cleanup();
  process.exit(0);
}

main().catch((e) => fail(e.stack || String(e)));
