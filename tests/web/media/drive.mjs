// Opens a page in headless Chromium and relays its console until a line
// starting with "media: done" (tests/web/devtools.mjs). Exits 0 when that
// line says "0 failed".
//   node --experimental-websocket drive.mjs URL PROFILE_DIR [TIMEOUT_S]
import { launch } from '../devtools.mjs';

const [url, profile, timeoutArg] = process.argv.slice(2);
const timeoutMs = 1000 * Number(timeoutArg || 120);

let browser = null;
let finished = false;
function finish(code, message) {
  if (finished) return;
  finished = true;
  if (message) console.log(message);
  browser?.close();
  process.exitCode = code;
}
const timer = setTimeout(() => finish(1, `media: FAIL no result within ${timeoutMs / 1000} s`), timeoutMs);

try {
  browser = await launch({ profile, args: ['--ignore-certificate-errors'] });
  browser.child.on('exit', () => { clearTimeout(timer); finish(1, 'media: FAIL the browser ended first'); });
  const page = await browser.newPage();
  // The page opens a missing file and a file that is no clip on purpose; their
  // error lines are the ones it expects.
  const expected = /^error: video: \/data\/(none|note)\.mp4: /;
  page.onConsole = (line) => {
    console.log(expected.test(line) ? `media (expected): ${line}` : line);
    const done = line.match(/^media: done \d+ passed, (\d+) failed/);
    if (done) { clearTimeout(timer); finish(done[1] === '0' ? 0 : 1); }
  };
  await page.send('Page.navigate', { url });
} catch (error) {
  clearTimeout(timer);
  finish(1, 'media: FAIL ' + (error.stack || error));
}
