// Opens a page in headless Chromium and relays its console until a line
// starting with "media: done", over the DevTools protocol (node's own
// WebSocket, no package). Exits 0 when that line says "0 failed".
//   node --experimental-websocket drive.mjs URL PROFILE_DIR [TIMEOUT_S]
import { spawn } from 'node:child_process';

const [url, profile, timeoutArg] = process.argv.slice(2);
const timeoutMs = 1000 * Number(timeoutArg || 120);

const chromium = spawn('chromium', [
  '--headless=new', '--no-sandbox', '--use-gl=angle', '--use-angle=swiftshader',
  '--enable-unsafe-swiftshader', '--disable-background-networking', '--window-size=540,960',
  '--ignore-certificate-errors',
  '--remote-debugging-port=0', `--user-data-dir=${profile}`, 'about:blank',
], { stdio: ['ignore', 'ignore', 'pipe'] });

let finished = false;
let socket = null;
function finish(code, message) {
  if (finished) return;
  finished = true;
  if (message) console.log(message);
  try { socket?.close(); } catch {}
  chromium.kill();
  process.exitCode = code;
}
const timer = setTimeout(() => finish(1, `media: FAIL no result within ${timeoutMs / 1000} s`), timeoutMs);
chromium.on('exit', () => { clearTimeout(timer); finish(1, 'media: FAIL the browser ended first'); });

const endpoint = await new Promise((resolve) => {
  let text = '';
  chromium.stderr.on('data', (chunk) => {
    text += chunk;
    const m = text.match(/DevTools listening on (ws:\/\/\S+)/);
    if (m) resolve(m[1]);
  });
});

// The browser's own socket serves targets; open a page and attach to it.
socket = new WebSocket(endpoint);
await new Promise((resolve) => socket.addEventListener('open', resolve));
let nextId = 1;
const pending = new Map();
function send(method, params = {}, sessionId) {
  const id = nextId++;
  socket.send(JSON.stringify({ id, method, params, sessionId }));
  return new Promise((resolve) => pending.set(id, resolve));
}
socket.addEventListener('message', (event) => {
  const msg = JSON.parse(event.data);
  if (msg.id && pending.has(msg.id)) {
    pending.get(msg.id)(msg.result || { error: msg.error });
    pending.delete(msg.id);
    return;
  }
  if (msg.method === 'Runtime.consoleAPICalled') {
    const line = msg.params.args.map((a) => a.value ?? a.description ?? '').join(' ');
    console.log(line);
    const done = line.match(/^media: done \d+ passed, (\d+) failed/);
    if (done) { clearTimeout(timer); finish(done[1] === '0' ? 0 : 1); }
  } else if (msg.method === 'Runtime.exceptionThrown') {
    console.log('page exception: ' + (msg.params.exceptionDetails.exception?.description ||
                                      msg.params.exceptionDetails.text));
  }
});
const { targetId } = await send('Target.createTarget', { url: 'about:blank' });
const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
await send('Runtime.enable', {}, sessionId);
await send('Page.enable', {}, sessionId);
await send('Page.navigate', { url }, sessionId);
