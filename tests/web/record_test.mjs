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

import { launch } from './devtools.mjs';

const [webDir, sim] = process.argv.slice(2);
const width = 540, height = 960;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const folder = mkdtempSync(join(tmpdir(), 'sundae-record-'));
let server = null;
let browser = null;
function cleanup() {
  server?.kill('SIGKILL');
  browser?.close();
  rmSync(folder, { recursive: true, force: true });
}
function fail(message) {
  console.error('record test: ' + message);
  cleanup();
  process.exit(1);
}
setTimeout(() => fail('took longer than 4 minutes'), 240000).unref();

// The page's files over HTTP on a free port; resolves with the port.
function serve() {
  server = spawn('python3', ['-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', webDir],
                 { stdio: ['ignore', 'pipe', 'pipe'] });
  return new Promise((resolve, reject) => {
    let seen = '';
    const look = (chunk) => {
      seen += chunk;
      const m = /port (\d+)/.exec(seen);
      if (m) resolve(m[1]);
    };
    server.stdout.on('data', look);
    server.stderr.on('data', look);
    server.on('exit', (code) => reject(new Error(`the file server exited (${code}): ${seen.slice(-2000)}`)));
  });
}

async function main() {
  const port = await serve();
  browser = await launch({ width, height });
  const s = await browser.newPage();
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

  const file = join(folder, 'browser-replay.sim');
  writeFileSync(file, replay);
  const r = spawnSync(sim, ['--verify', file], { encoding: 'utf8', timeout: 120000 });
  if (r.status !== 0) fail(`sundae-sim --verify: exit ${r.status}\n${(r.stderr || '').slice(-3000)}`);
  console.log(JSON.stringify({ replayLines: replay.split('\n').length, verified: r.stderr.trim().split('\n').pop() }));
  cleanup();
  process.exit(0);
}

main().catch((e) => fail(e.stack || String(e)));
