// Headless Chromium driven over the DevTools protocol, for every browser test
// here (node's own WebSocket, no package; node --experimental-websocket).
//
//   const browser = await launch({ width: 540, height: 960 });
//   const page = await browser.newPage();         // a tab, attached
//   page.onConsole = (line) => ...;               // its console lines
//   await page.send('Page.navigate', { url });
//   await page.waitFor('window.done', 30, 'the page');
//   browser.close();
//
// One socket to the browser; each tab is a flattened session on it.

import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export class Page {
  constructor(browser, sessionId, targetId) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.targetId = targetId;
    // Console lines and uncaught exceptions; printed to stderr unless replaced.
    this.onConsole = (line) => console.error('page: ' + line);
  }
  send(method, params = {}) {
    return this.browser.send(method, params, this.sessionId);
  }
  async evaluate(expression) {
    const r = await this.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error(`${expression}: ${JSON.stringify(r.exceptionDetails)}`);
    return r.result.value;
  }
  // Polls `expression` until it is truthy; throws naming `what` after `seconds`.
  // A poll that meets a navigation (a reload committing, its new document not
  // yet evaluating) is asked again.
  async waitFor(expression, seconds, what) {
    const end = Date.now() + seconds * 1000;
    let last = '';
    for (;;) {
      try {
        const value = await this.evaluate(expression);
        if (value) return value;
      } catch (error) {
        if (!/navigated or closed|context|Execution context/i.test(error.message)) throw error;
        last = ` (last: ${error.message})`;
      }
      if (Date.now() > end) throw new Error(`${what} did not happen within ${seconds} s${last}`);
      await sleep(100);
    }
  }
  mouse(type, x, y) {
    return this.send('Input.dispatchMouseEvent', {
      type, x, y, button: 'left', buttons: type === 'mouseReleased' ? 0 : 1, clickCount: 1,
    });
  }
  // Touch points as [{ x, y, id }]; an empty list lifts every finger.
  touch(type, points) {
    return this.send('Input.dispatchTouchEvent', { type, touchPoints: points });
  }
  event(message) {
    if (message.method === 'Runtime.consoleAPICalled') {
      this.onConsole(message.params.args.map((a) => a.value ?? a.description ?? '').join(' '));
    } else if (message.method === 'Runtime.exceptionThrown') {
      const d = message.params.exceptionDetails;
      this.onConsole('exception: ' + (d.exception?.description || d.text) + ' at ' +
                     (d.stackTrace?.callFrames || []).map((f) => f.functionName).join(' < ').slice(0, 1500));
    }
  }
}

export class Browser {
  constructor(child, profile, ownProfile) {
    this.child = child;
    this.profile = profile;
    this.ownProfile = ownProfile;
    this.next = 1;
    this.pending = new Map();
    this.pages = new Map();
    this.closed = false;
  }
  async connect(endpoint) {
    this.ws = new WebSocket(endpoint);
    this.ws.onmessage = (event) => {
      const message = JSON.parse(event.data);
      const waiter = message.id && this.pending.get(message.id);
      if (waiter) {
        this.pending.delete(message.id);
        if (message.error) waiter.reject(new Error(`${waiter.method}: ${JSON.stringify(message.error)}`));
        else waiter.resolve(message.result);
        return;
      }
      const page = message.sessionId && this.pages.get(message.sessionId);
      if (page) page.event(message);
    };
    await new Promise((resolve, reject) => {
      this.ws.onopen = resolve;
      this.ws.onerror = () => reject(new Error('no DevTools connection'));
    });
  }
  send(method, params = {}, sessionId = undefined) {
    const id = this.next++;
    this.ws.send(JSON.stringify({ id, method, params, sessionId }));
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject, method }));
  }
  // A new tab on about:blank with its Page and Runtime events on.
  async newPage() {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this, sessionId, targetId);
    this.pages.set(sessionId, page);
    await page.send('Page.enable');
    await page.send('Runtime.enable');
    return page;
  }
  close() {
    if (this.closed) return;
    this.closed = true;
    try { this.ws?.close(); } catch {}
    this.child.kill('SIGKILL');
    if (this.ownProfile) {
      try {
        rmSync(this.profile, { recursive: true, force: true, maxRetries: 5 });
      } catch {
        // Chromium's last writes may still land; the folder is in the temp dir.
      }
    }
  }
}

// Starts headless Chromium (CHROMIUM names another binary) with software GL.
// `profile` is a user-data folder to use (else a fresh one, removed on close);
// `args` are more switches.
export async function launch({ width = 540, height = 960, profile = '', args = [] } = {}) {
  const own = !profile;
  const folder = profile || mkdtempSync(join(tmpdir(), 'sundae-chromium-'));
  const child = spawn(process.env.CHROMIUM || 'chromium', [
    '--headless=new', '--no-sandbox', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--no-first-run', '--mute-audio',
    `--window-size=${width},${height}`, `--user-data-dir=${folder}`, '--remote-debugging-port=0',
    ...args, 'about:blank',
  ], { stdio: ['ignore', 'ignore', 'pipe'] });
  const browser = new Browser(child, folder, own);
  const endpoint = await new Promise((resolve, reject) => {
    let seen = '';
    child.stderr.on('data', (chunk) => {
      seen += chunk;
      const m = /DevTools listening on (ws:\/\/\S+)/.exec(seen);
      if (m) resolve(m[1]);
    });
    child.on('exit', (code) => {
      browser.closed = true;
      reject(new Error(`chromium exited (${code}): ${seen.slice(-2000)}`));
    });
  });
  await browser.connect(endpoint);
  return browser;
}
