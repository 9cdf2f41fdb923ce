// The game in a real browser: Debian's Chromium, headless, against the local server, driven by puppeteer-core.
//   node tests/web/web_test.mjs --sim PATH/TO/taxi-sim [--root build/web] [--screenshot FILE]
// 1. The page's transfer (compressed as the server sends it) stays within its budget.
// 2. The demo script through ?script= writes the same scene, press, pref and hub records as taxi-sim does.
// 3. A touch session: taps through the menus into ride level 1; throttle held and steered by two fingers at once;
//    the taxi moved and turned. The first frame's time and the page's own frame rate in the level at 1280x720 are
//    printed against their budgets as "measured:" lines.
// 4. Progress outlives a reload, and a second tab is refused while the game is open.
// 5. Analytics through the page's fetch to a local endpoint the test serves (named by the deployment file the server
//    hands the page): remote values fetched; events refused before a reload arrive after it, none sent again once
//    confirmed.
// Exits 77 (skipped) with one line saying why when Chromium, the web build or puppeteer-core is missing.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '..', '..');
const args = { sim: '', root: path.join(repo, 'build', 'web'), screenshot: '' };
for (let i = 2; i + 1 < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
const chromium = process.env.TAXI_CHROMIUM || '/usr/bin/chromium';

const kTransferBudget = 40 * 1024 * 1024;
const kFirstFrameBudgetMs = 4000;
const kMinFps = 30;
const kCompared = new Set(['scene', 'press', 'pref', 'hub']);

function Skip(why) {
  console.log(`SKIPPED: ${why}`);
  process.exit(77);
}

let failures = 0;
// Speed goals are figures to read, not checks: a loaded machine or a slower CPU rasteriser moves them.
function Measure(value, budget, what) {
  console.log(`measured: ${what} (${value <= budget.most || value >= budget.least ? 'within' : 'outside'} its budget)`);
}

function Check(ok, what) {
  console.log(`${ok ? 'ok' : 'FAILED'}: ${what}`);
  if (!ok) failures++;
  return ok;
}

if (!existsSync(chromium)) Skip(`no Chromium at ${chromium} (sh scripts/setup.sh installs Debian's chromium)`);
if (!existsSync(path.join(args.root, 'index.html')) || !existsSync(path.join(args.root, 'taxi-web.wasm')))
  Skip(`no web build in ${args.root} (sh scripts/build-web.sh makes it; it needs emscripten)`);
if (!args.sim || !existsSync(args.sim)) Skip(`no taxi-sim to compare with (--sim ${args.sim})`);
let puppeteer;
try {
  puppeteer = (await import('puppeteer-core')).default;
} catch {
  Skip(`puppeteer-core is not installed (npm ci in ${here})`);
}

// The analytics endpoint of the game's sessions (WIRE.md), on another origin than the page, as a deployment's
// would be. It refuses every batch until told to take them; what it saw is kept for the checks.
const endpoint = { refusing: true, configRequests: 0, refusedIds: new Set(), accepted: new Set(), resent: new Set() };
const endpointServer = http.createServer((request, response) => {
  const cors = { 'Access-Control-Allow-Origin': '*', 'Access-Control-Expose-Headers': 'ETag' };
  if (request.method === 'OPTIONS') {
    response.writeHead(204, { ...cors, 'Access-Control-Allow-Methods': 'GET, POST',
                              'Access-Control-Allow-Headers': 'Content-Type, Accept, Authorization, If-None-Match',
                              'Access-Control-Max-Age': '600' }).end();
    return;
  }
  let body = '';
  request.on('data', (chunk) => { body += chunk; });
  request.on('end', () => {
    const answer = (status, value, headers = {}) =>
      response.writeHead(status, { ...cors, 'Content-Type': 'application/json', ...headers }).end(JSON.stringify(value));
    if (request.method === 'GET' && request.url === '/config') {
      endpoint.configRequests++;
      answer(200, { values: { WebTestValue: 'from the endpoint' } }, { ETag: '"web-test-1"' });
    } else if (request.method === 'POST' && request.url === '/events') {
      let ids;
      try {
        ids = JSON.parse(body).events.map((e) => e.id);
      } catch {
        answer(400, { error: 'not a batch' });
        return;
      }
      if (endpoint.refusing) {
        ids.forEach((id) => endpoint.refusedIds.add(id));
        answer(503, { error: 'not now' });
        return;
      }
      // An id sent again after the endpoint confirmed it would break exactly-once delivery on the client's side.
      ids.filter((id) => endpoint.accepted.has(id)).forEach((id) => endpoint.resent.add(id));
      ids.forEach((id) => endpoint.accepted.add(id));
      answer(200, { accepted: ids, rejected: [] });
    } else {
      answer(404, { error: 'no such address' });
    }
  });
});
const endpointBase = await new Promise((resolve) => {
  endpointServer.listen(0, '127.0.0.1', () => resolve(`http://127.0.0.1:${endpointServer.address().port}`));
});
const deploymentFile = path.join(mkdtempSync(path.join(os.tmpdir(), 'taxi-web-test-')), 'deployment.json');
const deployment = JSON.parse(readFileSync(path.join(repo, 'content', 'deployment.json'), 'utf8'));
deployment['analytics.endpoint'] = endpointBase;
writeFileSync(deploymentFile, JSON.stringify(deployment));

// The server, on any free port; stopped by its own id at the end.
const server = spawn(process.execPath, [path.join(repo, 'scripts', 'serve-web.mjs'), '--root', args.root, '--port', '0',
                                        '--deployment', deploymentFile],
                     { stdio: ['ignore', 'pipe', 'inherit'] });
const base = await new Promise((resolve, reject) => {
  let text = '';
  server.stdout.on('data', (chunk) => {
    text += chunk;
    const m = /serving (http:\/\/\S+\/)/.exec(text);
    if (m) resolve(m[1]);
  });
  server.on('exit', (code) => reject(new Error(`the server ended (${code})`)));
});

function TransferBytes(name) {
  return new Promise((resolve, reject) => {
    http.get(base + name, { headers: { 'Accept-Encoding': 'gzip' } }, (response) => {
      let bytes = 0;
      response.on('data', (chunk) => { bytes += chunk.length; });
      response.on('end', () => resolve(response.statusCode === 200 ? bytes : NaN));
    }).on('error', reject);
  });
}

// What the comparison looks at: the record without its time and frame.
function Comparable(line) {
  let record;
  try {
    record = JSON.parse(line);
  } catch {
    return null;
  }
  if (!record || !kCompared.has(record.kind)) return null;
  delete record.t;
  delete record.f;
  return JSON.stringify(record);
}

const browser = await puppeteer.launch({
  executablePath: chromium,
  protocolTimeout: 60000,
  headless: true,
  args: ['--no-sandbox', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
         '--autoplay-policy=no-user-gesture-required'],
});

async function Run() {
  // 1. Transfer.
  let total = 0;
  for (const name of ['index.html', 'taxi-web.js', 'taxi-web.wasm', 'taxi-web.data']) total += await TransferBytes(name);
  Check(total <= kTransferBudget, `the page's compressed transfer is ${(total / 1048576).toFixed(1)} MB (budget 40 MB)`);

  // 2. The demo script in the page against taxi-sim.
  const script = 'content/scripts/demo.txt';
  const sim = spawnSync(args.sim, ['--script', script], { cwd: repo, encoding: 'utf8', maxBuffer: 64 << 20 });
  Check(sim.status === 0, `taxi-sim plays ${script} (exit ${sim.status})`);
  const expected = sim.stdout.split('\n').map(Comparable).filter((r) => r);
  const page = await browser.newPage();
  const lines = [];
  const ended = new Promise((resolve) => {
    page.on('console', (m) => {
      const text = m.text();
      const exit = /^taxi-web: exit (\d+)$/.exec(text);
      if (exit) resolve(Number(exit[1]));
      else lines.push(text);
    });
  });
  await page.goto(`${base}?script=${encodeURIComponent(script)}`);
  const code = await Promise.race([ended, new Promise((resolve) => setTimeout(() => resolve('timeout'), 120000))]);
  Check(code === 0, `the page plays ${script} (exit ${code})`);
  const got = lines.map(Comparable).filter((r) => r);
  let first = -1;
  for (let i = 0; i < Math.max(got.length, expected.length); i++) {
    if (got[i] !== expected[i]) {
      first = i;
      break;
    }
  }
  if (!Check(first < 0 && expected.length > 0,
             `the page's ${got.length} scene, press, pref and hub records are taxi-sim's ${expected.length}`)) {
    console.log(`  first difference at record ${first}:\n  taxi-sim: ${expected[first]}\n  page:     ${got[first]}`);
  }
  await page.close();

  // 3. A touch session in a fresh profile.
  const context = await browser.createBrowserContext();
  const game = await context.newPage();
  await game.setViewport({ width: 1280, height: 720, deviceScaleFactor: 1, hasTouch: true, isMobile: false });
  const messages = [];
  let firstFrameMs = NaN;
  game.on('console', (m) => {
    const text = m.text();
    messages.push(text);
    const first = /^taxi-web: first frame drawn (\d+) ms/.exec(text);
    if (first) firstFrameMs = Number(first[1]);
  });
  game.on('pageerror', (e) => messages.push(`page error: ${e.message}`));
  await game.goto(base);
  await WaitFor(game, () => !Number.isNaN(firstFrameMs), 30000);
  Check(!Number.isNaN(firstFrameMs), 'the page draws its first frame');
  Measure(firstFrameMs, { most: kFirstFrameBudgetMs }, `first frame ${firstFrameMs} ms after navigation, budget ${kFirstFrameBudgetMs} ms`);

  // The page's questions go straight to the program's exports: ccall would hand back a promise while the frame loop
  // waits for the next animation frame.
  const Ask = (name, strings, doubles) => game.evaluate((n, texts, count) => {
    const held = texts.map((t) => {
      const size = Module.lengthBytesUTF8(t) + 1;
      const at = Module._malloc(size);
      Module.stringToUTF8(t, at, size);
      return at;
    });
    const out = Module._malloc(8 * Math.max(count, 1));
    const found = Module['_' + n](...held, out);
    const values = found ? Array.from({ length: count }, (_, i) => Module.getValue(out + 8 * i, 'double')) : null;
    held.forEach((at) => Module._free(at));
    Module._free(out);
    return values;
  }, name, strings, doubles);
  // The canvas at the device pixel ratio, and the orientation following the page's shape.
  const Shape = () => game.evaluate(() => {
    const c = document.getElementById('game');
    return { ratio: c.width / c.clientWidth, tall: c.height > c.width, orientation: Module._taxi_orientation() };
  });
  for (const view of [{ width: 720, height: 1280, deviceScaleFactor: 2 }, { width: 1280, height: 720, deviceScaleFactor: 1 }]) {
    await game.setViewport({ ...view, hasTouch: true, isMobile: false });
    const portrait = view.height > view.width;
    let shape = null;
    await WaitFor(game, async () => {
      shape = await Shape();
      return shape.ratio === view.deviceScaleFactor && shape.tall === portrait && (shape.orientation === 0) === portrait;
    }, 5000);
    Check(shape.ratio === view.deviceScaleFactor && shape.tall === portrait && (shape.orientation === 0) === portrait,
          `a ${view.width}x${view.height} page at pixel ratio ${view.deviceScaleFactor}: canvas at ratio ${shape.ratio}, ` +
          `the game told orientation ${shape.orientation}`);
  }

  const ButtonCentre = (target, argument = '') => Ask('taxi_button_centre', [target, argument], 2);
  const ObjectCentre = (objectPath) => Ask('taxi_object_centre', [objectPath], 2);
  const Car = () => Ask('taxi_driven_car', [], 4);
  const AdClose = () => Ask('taxi_full_screen_ad_close', [], 2);
  const StoredInt = (key) => game.evaluate((k) => {
    const size = Module.lengthBytesUTF8(k) + 1;
    const at = Module._malloc(size);
    Module.stringToUTF8(k, at, size);
    const value = Module._taxi_stored_int(at, -1);
    Module._free(at);
    return value;
  }, key);

  // Taps a button by what it does once it is on screen and has come to rest there (screens slide in). A button that
  // moves between the finger's press and its release takes no click: the tap is made again while the button stays.
  async function Tap(target, argument = '') {
    for (let attempt = 1; attempt <= 3; attempt++) {
      let point = null;
      let since = 0;
      await WaitFor(game, async () => {
        // A full-screen ad in the way is closed with its close button, as a person would.
        const close = await AdClose();
        if (close) {
          await game.touchscreen.tap(close[0], close[1]);
          console.log(`  closed a full-screen ad at (${Math.round(close[0])}, ${Math.round(close[1])})`);
          await Sleep(500);
        }
        const now = await ButtonCentre(target, argument);
        if (!now || !point || Math.hypot(now[0] - point[0], now[1] - point[1]) > 0.5) since = Date.now();
        point = now;
        return point !== null && Date.now() - since >= 1000;
      }, 30000);
      if (!point) {
        if (args.screenshot) await game.screenshot({ path: args.screenshot });
        throw new Error(`no button on screen for ${target} ${argument}` +
                        (args.screenshot ? ` (the screen is in ${args.screenshot})` : ''));
      }
      await game.touchscreen.tap(point[0], point[1]);
      console.log(`  tapped ${target} ${argument} at (${Math.round(point[0])}, ${Math.round(point[1])})`);
      // Every button tapped here leads to another screen: gone means pressed.
      if (await WaitFor(game, async () => (await ButtonCentre(target, argument)) === null, 3000)) return;
    }
    throw new Error(`${target} ${argument} stayed on screen after three taps`);
  }

  await Tap('MainMenuController.PlayButtonClicked');
  await Tap('VehicleSelectionController.SelectButtonClicked');
  await Tap('ModeSelectionHandler.RideModeSelected');
  await Tap('LevelSelectionController.SelectButtonClicked', '1');
  await Tap('StartingCutScene.SkipCutScene');

  let throttle = null, left = null;
  await WaitFor(game, async () => (throttle = await ObjectCentre('GPUI/DriveCanvas/Throttle')) !== null &&
                                  (left = await ObjectCentre('GPUI/DriveCanvas/Left')) !== null, 20000);
  Check(throttle !== null && left !== null, 'the on-screen driving controls are shown');
  const before = await Car();
  Check(before !== null, 'the controls drive a car');
  const accelerator = await game.touchscreen.touchStart(throttle[0], throttle[1]);
  await Sleep(2500);
  const steering = await game.touchscreen.touchStart(left[0], left[1]);
  await Sleep(1500);
  await steering.end();
  await accelerator.end();
  const after = await Car();
  if (before && after) {
    const moved = Math.hypot(after[0] - before[0], after[2] - before[2]);
    const turned = Math.abs(((after[3] - before[3] + 540) % 360) - 180);
    Check(moved > 5, `the taxi drove ${moved.toFixed(1)} m under the held throttle`);
    Check(turned > 3, `the taxi turned ${turned.toFixed(1)} degrees while steered and accelerated together`);
  }
  const sound = await game.evaluate(() => {
    const audio = Module.taxiAudio;
    const device = audio && audio.devices.find((d) => d);
    return device ? { state: audio.context.state, filled: device.filled, peak: device.peak } : null;
  });
  Check(sound !== null && sound.state === 'running' && sound.filled > 0 && sound.peak > 0.01,
        `the game sounds through Web Audio: ${JSON.stringify(sound)}`);
  const fps = await game.evaluate(() => (Module.taxiStats ? Module.taxiStats.fps : 0));
  const cost = await game.evaluate(() => [Module.taxiStats.busyMs || 0, Module.taxiStats.drawMs || 0]);
  console.log(`  each frame: the game's work ${cost[0].toFixed(1)} ms, of which drawing calls ${cost[1].toFixed(1)} ms`);
  Measure(fps, { least: kMinFps }, `ride level 1 at 1280x720 at ${fps.toFixed(1)} frames per second, budget ${kMinFps}`);
  if (args.screenshot) {
    await game.screenshot({ path: args.screenshot });
    console.log(`  screenshot: ${args.screenshot}`);
  }

  // 4. Progress and the analytics' queue across a reload, and a second tab. The endpoint has refused every batch so
  // far: what it refused must reach it after the reload, from the queue the page kept.
  Check(endpoint.configRequests >= 1, `the game fetched its remote values from the endpoint (${endpoint.configRequests} requests)`);
  Check(endpoint.refusedIds.size > 0, `the game sent its events to the endpoint (${endpoint.refusedIds.size} refused so far)`);
  const refusedBeforeReload = new Set(endpoint.refusedIds);
  const sessions = await StoredInt('SDKsessionNumber');
  await game.reload();
  await WaitFor(game, async () => (await game.evaluate(() => !!(window.Module && Module.taxiStats))), 30000);
  const again = await StoredInt('SDKsessionNumber');
  Check(sessions >= 1 && again === sessions + 1,
        `the session count kept across a reload: ${sessions} before, ${again} after`);
  endpoint.refusing = false;
  const arrived = () => [...refusedBeforeReload].every((id) => endpoint.accepted.has(id));
  await WaitFor(game, arrived, 20000);
  Check(arrived(), `the ${refusedBeforeReload.size} events refused before the reload reached the endpoint after it ` +
                   `(${[...refusedBeforeReload].filter((id) => endpoint.accepted.has(id)).length} did)`);
  // Confirmed events leave the kept queue too: another reload sends none of them again.
  await Sleep(3000);
  await game.reload();
  await WaitFor(game, async () => (await game.evaluate(() => !!(window.Module && Module.taxiStats))), 30000);
  await Sleep(5000);
  Check(endpoint.resent.size === 0, `no event the endpoint confirmed was sent again, across another reload too ` +
                                    `(${endpoint.resent.size} were); ${endpoint.accepted.size} events in all`);
  const second = await context.newPage();
  const secondMessages = [];
  second.on('console', (m) => secondMessages.push(m.text()));
  await second.goto(base);
  await WaitFor(second, () => secondMessages.some((t) => t.startsWith('taxi-web: refused')), 10000);
  const shown = await second.evaluate(() => document.getElementById('notice').textContent);
  Check(secondMessages.some((t) => t.startsWith('taxi-web: refused')) && /already open/.test(shown),
        `a second tab is refused: "${shown}"`);
  const errors = messages.filter((t) => /page error|internal error|cannot start|cannot be drawn/.test(t));
  Check(errors.length === 0, `no errors in the game's console${errors.length ? ': ' + errors.join(' | ') : ''}`);
  await context.close();
}

function Sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Polls `condition` (sync or async) until it holds or `ms` pass.
async function WaitFor(page, condition, ms) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (await condition()) return true;
    await Sleep(100);
  }
  return false;
}

try {
  await Run();
} catch (e) {
  Check(false, `the browser session: ${e.message}`);
} finally {
  await browser.close();
  server.kill('SIGTERM');
  endpointServer.close();
  rmSync(path.dirname(deploymentFile), { recursive: true, force: true });
}
console.log(failures ? `${failures} check(s) failed` : 'all checks passed');
process.exit(failures ? 1 : 0);
