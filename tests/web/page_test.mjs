// The zcube page in Chromium: the prompt, the key read, mode 13h on the
// canvas pixel for pixel as zcube-shot draws it, and the ways a run ends,
// with a mouse and a keyboard and on touch screens.
// Usage: node page_test.mjs PAGE_DIR ZCUBE_SHOT
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join, resolve} from 'node:path';
import {after, before, describe, test} from 'node:test';
import {pathToFileURL} from 'node:url';

import {PNG} from 'pngjs';

import {launchBrowser, servePage, STRICT_POLICY} from './harness.mjs';

const [pageDir, shot] = process.argv.slice(2);
if (!pageDir || !shot) {
  console.error('usage: node page_test.mjs PAGE_DIR ZCUBE_SHOT');
  process.exit(2);
}

const WAIT_MS = 15000;
const GRAPHICS_MODE = 0x13;
const TEXT_MODE = 0x03;
const STARTUP_LINES = [
  /^Gouraud Shaded,Z-buffered Cube rotation demo$/,
  /^By .+: compiled on \d\d:\d\d:\d\d [A-Z][a-z]{2} [ \d]\d \d{4}$/,
  /^Mouse required\. {2}Press esc if you don't have one\.$/,
  /^Press any key to continue\.\.\.$/,
];

// The palette of an indexed PNG, as 256 RGB triples.
function pngPalette(png) {
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    if (type === 'PLTE') return png.subarray(at + 8, at + 8 + length);
    at += 12 + length;
  }
  throw new Error('no PLTE chunk');
}

// zcube-shot's frame for a yaw and pitch, as canvas RGBA bytes.
function expectedPicture(yaw, pitch, scratch) {
  const png = join(scratch, `${yaw}-${pitch}.png`);
  execFileSync(shot, [String(yaw), String(pitch), '-o', png]);
  const palette = pngPalette(readFileSync(png));
  const indices = execFileSync(
      shot, [String(yaw), String(pitch), '--raw'], {maxBuffer: 1 << 20});
  assert.equal(indices.length, 64000);
  const rgba = Buffer.alloc(4 * indices.length);
  indices.forEach((index, i) => {
    palette.copy(rgba, 4 * i, 3 * index, 3 * index + 3);
    rgba[4 * i + 3] = 255;
  });
  return rgba;
}

// zcube-shot's frame enlarged `scale` times at 4:3 (--scale N --aspect), as
// RGBA bytes, with its width and height.
function expectedScaled(yaw, pitch, scale, scratch) {
  const png = join(scratch, `${yaw}-${pitch}-${scale}.png`);
  execFileSync(shot, [
    String(yaw),
    String(pitch),
    '-o',
    png,
    '--scale',
    String(scale),
    '--aspect',
  ]);
  return PNG.sync.read(readFileSync(png));
}

// The canvas's pixels, as RGBA bytes.
async function canvasData(page) {
  return Buffer.from(
      await page.evaluate(() => {
        const canvas = document.getElementById('picture');
        const data = canvas.getContext('2d')
                         .getImageData(0, 0, canvas.width, canvas.height)
                         .data;
        let text = '';
        for (let i = 0; i < data.length; i += 0x8000) {
          text += String.fromCharCode(...data.subarray(i, i + 0x8000));
        }
        return btoa(text);
      }),
      'base64');
}

let browser, server, scratch;
before(async () => {
  scratch = mkdtempSync(join(tmpdir(), 'zcube-page-'));
  server = await servePage(pageDir);
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await server?.close();
  if (scratch) rmSync(scratch, {recursive: true, force: true});
});

async function openPage(screen = {viewport: {width: 1280, height: 900}}) {
  const page = await browser.newPage(screen);
  page.setDefaultTimeout(WAIT_MS);
  const problems = [];
  page.on('pageerror', (error) => problems.push(String(error)));
  await page.goto(server.url);
  await page.waitForFunction(
      (count) =>
          document.getElementById('text').textContent.split('\n').length >=
          count,
      STARTUP_LINES.length + 1);
  const lines = (await page.textContent('#text')).split('\n');
  STARTUP_LINES.forEach((pattern, i) => assert.match(lines[i], pattern));
  assert.equal(lines[STARTUP_LINES.length], '');
  return {page, problems};
}

const modes = (page) => page.evaluate(() => zcube.modes);
const shown = (page, selector) => page.isVisible(selector);

async function waitForGraphics(page) {
  await page.waitForFunction(() => zcube.picturesDrawn > 0);
  assert.deepEqual(await modes(page), [GRAPHICS_MODE]);
  assert.equal(await shown(page, '#picture'), true);
  assert.equal(await shown(page, '#text'), false);
}

async function waitForEnd(page, expectedModes) {
  await page.waitForSelector('#again', {state: 'visible'});
  assert.deepEqual(await modes(page), expectedModes);
  assert.equal(await shown(page, '#picture'), false);
  assert.match(await page.textContent('#text'), /zcube has ended/);
}

// After "Start again": the prompt of a fresh run, then the page closed.
async function assertStartedAgain(page, problems) {
  await page.waitForFunction(
      () => document.getElementById('text').textContent.includes(
          'Press any key'));
  assert.deepEqual(await modes(page), []);
  assert.deepEqual(problems, []);
  await page.close();
}

// Where a canvas pixel's centre lies on the page.
async function pixelCentre(page, column, row) {
  const box = await page.locator('#picture').boundingBox();
  return {
    x: box.x + (column + 0.5) * box.width / 320,
    y: box.y + (row + 0.5) * box.height / 200,
  };
}

// Waits until the canvas holds the 320x200 `rgba` scaled to its size, each
// canvas pixel showing the source pixel under its centre; on a time-out,
// says how far off the last picture was.
async function waitForPicture(page, rgba, what) {
  await page.evaluate((base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const canvas = document.getElementById('picture');
    const context = canvas.getContext('2d');
    const under = (p, size, source) =>
        Math.floor((2 * p + 1) * source / (2 * size));
    window.pictureMismatch = () => {
      const {width, height} = canvas;
      const data = context.getImageData(0, 0, width, height).data;
      let wrong = 0;
      for (let r = 0; r < height; ++r) {
        const row = under(r, height, 200) * 320;
        for (let c = 0; c < width; ++c) {
          const from = 4 * (row + under(c, width, 320));
          const to = 4 * (r * width + c);
          for (let i = 0; i < 4; ++i) {
            wrong += data[to + i] !== bytes[from + i];
          }
        }
      }
      return wrong;
    };
  }, rgba.toString('base64'));
  try {
    await page.waitForFunction(
        () => pictureMismatch() === 0, null, {polling: 50});
  } catch (error) {
    const wrong = await page.evaluate(() => pictureMismatch());
    assert.fail(`${what}: ${wrong} canvas bytes differ from zcube-shot's`);
  }
}

describe('zcube page', () => {
  test(
      'a modifier alone is no key; Esc ends in text mode; start again',
      async () => {
        const {page, problems} = await openPage();
        await page.keyboard.press('Shift');
        await page.keyboard.press('Control');
        await page.keyboard.press('Escape');
        await waitForEnd(page, []);
        await page.click('#again');
        await assertStartedAgain(page, problems);
      });

  test(
      'an arrow key continues; the pointer turns the cube; a held button ' +
          'ends the run',
      async () => {
        // Room past the picture's corner, which is four times 320x240.
        const {page, problems} =
            await openPage({viewport: {width: 1400, height: 1000}});
        await page.keyboard.press('ArrowLeft');
        await waitForGraphics(page);

        // Canvas pixel (column, row) is driver position (2 * column, row): yaw
        // is its low byte, and so is pitch. Past the corner the pointer clamps
        // to (638, 199).
        const places = [
          {column: 16, row: 32, yaw: 32, pitch: 32},
          {column: 200, row: 100, yaw: 144, pitch: 100},
          {column: 150, row: 7, yaw: 44, pitch: 7},
          {column: 330, row: 203, yaw: 638 & 255, pitch: 199},
        ];
        for (const {column, row, yaw, pitch} of places) {
          const {x, y} = await pixelCentre(page, column, row);
          await page.mouse.move(x, y);
          await waitForPicture(
              page, expectedPicture(yaw, pitch, scratch),
              `yaw ${yaw}, pitch ${pitch}`);
        }

        await page.mouse.down();
        await waitForEnd(page, [GRAPHICS_MODE, TEXT_MODE]);
        await page.mouse.up();
        assert.deepEqual(problems, []);
        await page.close();
      });

  test(
      'Ctrl-C continues; the right button ends the run, no context menu',
      async () => {
        const {page, problems} = await openPage();
        await page.keyboard.press('Control+c');
        await waitForGraphics(page);
        await page.evaluate(() => {
          window.menus = [];
          window.addEventListener(
              'contextmenu', (event) => menus.push(event.defaultPrevented));
        });
        const {x, y} = await pixelCentre(page, 160, 100);
        await page.mouse.move(x, y);
        await page.mouse.down({button: 'right'});
        await waitForEnd(page, [GRAPHICS_MODE, TEXT_MODE]);
        await page.mouse.up({button: 'right'});
        const kept = await page.evaluate(() => menus);
        assert.ok(
            kept.length > 0 && kept.every(Boolean), `context menus ${kept}`);
        assert.deepEqual(problems, []);
        await page.close();
      });
});

// Touch screens: a phone and a tablet, each upright and on its side, and
// the narrowest common phone.
const PHONE = {width: 390, height: 844};
const TABLET = {width: 820, height: 1180};
const touchScreen = (viewport, deviceScaleFactor) =>
    ({viewport, deviceScaleFactor, isMobile: true, hasTouch: true});
const SCREENS = [
  {name: 'phone', ...touchScreen(PHONE, 3)},
  {name: 'phone on its side',
   ...touchScreen({width: PHONE.height, height: PHONE.width}, 3)},
  {name: 'narrow phone', ...touchScreen({width: 360, height: 640}, 2)},
  {name: 'tablet', ...touchScreen(TABLET, 2)},
  {name: 'tablet on its side',
   ...touchScreen({width: TABLET.height, height: TABLET.width}, 2)},
];

// Asserts that the whole text screen and its first `count` lines lie inside
// the viewport, none cut off, at a readable size, and that nothing scrolls
// sideways: all 80x25 cells where they fit at that size, else the lines
// wrapped at the viewport's edge.
const READABLE_PX = 12;
async function assertTextFits(page, count, what) {
  const fit = await page.evaluate((count) => {
    const text = document.getElementById('text');
    const node = text.firstChild;
    const style = getComputedStyle(text);
    const screen = text.getBoundingClientRect();
    const inner = {
      left: screen.left + parseFloat(style.paddingLeft),
      right: screen.right - parseFloat(style.paddingRight),
      height: screen.height - parseFloat(style.paddingTop) -
          parseFloat(style.paddingBottom),
      lineHeight: parseFloat(style.lineHeight),
    };
    const lines = [];
    let at = 0;
    for (const line of node.data.split('\n').slice(0, count)) {
      const range = document.createRange();
      range.setStart(node, at);
      range.setEnd(node, at + line.length);
      const {left, right, top, bottom} = range.getBoundingClientRect();
      lines.push({line, left, right, top, bottom});
      at += line.length + 1;
    }
    const root = document.documentElement;
    return {
      wrapped: text.classList.contains('wrapped'),
      fontSize: parseFloat(style.fontSize),
      lines,
      screen: {
        left: screen.left, right: screen.right, top: screen.top,
        bottom: screen.bottom,
      },
      inner,
      width: root.clientWidth,
      height: root.clientHeight,
      scrollWidth: root.scrollWidth,
    };
  }, count);
  // Within layout's rounding (1/64 px), far less than a character.
  const SLACK = 0.1;
  const inside = (box, room) => box.left >= room.left - SLACK &&
      box.right <= room.right + SLACK && box.top >= room.top - SLACK &&
      box.bottom <= room.bottom + SLACK;
  const viewport = {left: 0, right: fit.width, top: 0, bottom: fit.height};
  assert.ok(
      inside(fit.screen, viewport),
      `${what}: text screen ${JSON.stringify(fit.screen)} outside ${
          fit.width}x${fit.height}`);
  assert.ok(fit.scrollWidth <= fit.width, `${what}: scrolls sideways`);
  assert.ok(
      fit.fontSize >= READABLE_PX, `${what}: type of ${fit.fontSize} px`);
  assert.equal(fit.lines.length, count);
  const room = {...viewport, left: fit.inner.left, right: fit.inner.right};
  for (const line of fit.lines) {
    assert.ok(
        inside(line, room), `${what}: "${line.line}" at ${line.left}..${
            line.right} is cut off`);
  }
  if (fit.wrapped) return;
  assert.ok(
      fit.inner.height >= 25 * fit.inner.lineHeight - SLACK,
      `${what}: text screen ${fit.inner.height} px high, not 25 rows of ${
          fit.inner.lineHeight} px`);
  // A line's width over its characters is one column: all 80 fit.
  const widest =
      fit.lines.reduce((a, b) => a.line.length > b.line.length ? a : b);
  const column = (widest.right - widest.left) / widest.line.length;
  assert.ok(
      80 * column <= fit.inner.right - fit.inner.left + 0.5,
      `${what}: 80 columns of ${column} px do not fit`);
}

// Whether a Playwright bounding box lies inside the viewport.
const onScreen = (box, viewport) => box.x >= 0 && box.y >= 0 &&
    box.x + box.width <= viewport.width + 0.1 &&
    box.y + box.height <= viewport.height + 0.1;

// Counts the program's mouse polls, so that a test can let it see the
// pointer as it is now and react.
async function countPolls(page) {
  await page.evaluate(() => {
    const poll = zcube.pollMouse;
    zcube.polls = 0;
    zcube.pollMouse = function() {
      ++this.polls;
      return poll.call(this);
    };
  });
}
// Resting, the program has seen the pointer as it is and shows its picture.
async function waitForPolls(page, count) {
  const from = await page.evaluate(() => zcube.polls);
  await page.waitForFunction(
      (until) => zcube.polls >= until || zcube.resting, from + count,
      {polling: 10});
}

// Fingers on the page through DevTools, as a touch screen gives them:
// `points` are all the fingers down after the event, each {x, y, id};
// `timestamp`, in seconds, is when the screen felt it (by default now).
function fingers(page) {
  const session = page.context().newCDPSession(page);
  return async (type, points = [], timestamp = undefined) => {
    await (await session).send(
        'Input.dispatchTouchEvent', {type, touchPoints: points, timestamp});
  };
}
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// Two fingers at (x, y) spreading apart, the gesture that zooms, then let
// go; `touch` is fingers(page).
async function pinch(touch, x, y) {
  const first = {x: x - 20, y, id: 0};
  const second = {x: x + 20, y, id: 1};
  await touch('touchStart', [first]);
  await touch('touchStart', [first, second]);
  for (let step = 1; step <= 10; ++step) {
    await touch('touchMove', [
      {...first, x: first.x - 12 * step, y: first.y - 20 * step},
      {...second, x: second.x + 12 * step, y: second.y + 20 * step},
    ]);
  }
  await touch('touchEnd');
  await sleep(300);
}

describe('zcube page on a touch screen', () => {
  for (const screen of SCREENS) {
    test(`${screen.name}: the text screen fits`, async () => {
      const {page, problems} = await openPage(screen);
      await assertTextFits(page, STARTUP_LINES.length, screen.name);
      assert.deepEqual(problems, []);
      await page.close();
    });
  }

  for (const screen of [SCREENS[0], SCREENS[3]]) {
    test(
        `${screen.name}: a tap continues, a drag turns the cube, ` +
            'long presses, flicks and pinches do not end the run, a tap does',
        async () => {
          const {page, problems} = await openPage(screen);
          const touch = fingers(page);
          await page.tap('#text');
          await waitForGraphics(page);
          // The picture on the screen whole, at 4:3.
          const box = await page.locator('#picture').boundingBox();
          assert.ok(
              onScreen(box, screen.viewport) &&
                  Math.abs(box.width * 3 - box.height * 4) < 1,
              `picture at ${JSON.stringify(box)}`);
          await countPolls(page);
          await page.evaluate(() => {
            window.menus = [];
            window.addEventListener(
                'contextmenu', (event) => menus.push(event.defaultPrevented));
          });
          const at = (column, row) =>
              pixelCentre(page, column, row).then(({x, y}) => ({x, y, id: 0}));
          const stillRunning = async (yaw, pitch, what) => {
            await waitForPolls(page, 3);
            assert.deepEqual(await modes(page), [GRAPHICS_MODE], what);
            await waitForPicture(
                page, expectedPicture(yaw, pitch, scratch), what);
          };

          // A drag across the picture, the finger held where it stopped.
          await touch('touchStart', [await at(20, 20)]);
          for (let step = 1; step <= 10; ++step) {
            await touch(
                'touchMove', [await at(20 + 18 * step, 20 + 8 * step)]);
          }
          await waitForPicture(
              page, expectedPicture(400 & 255, 100, scratch), 'drag');
          await touch('touchEnd');
          await stillRunning(400 & 255, 100, 'after the drag');

          // A long press: down longer than a tap, not moving.
          await touch('touchStart', [await at(100, 50)]);
          await sleep(800);
          await touch('touchEnd');
          await stillRunning(200, 50, 'after a long press');

          // A flick: quick, but further than a tap.
          const flick = await at(60, 150);
          await touch('touchStart', [flick]);
          await touch('touchMove', [{...flick, x: flick.x + 40}]);
          await touch('touchEnd');
          await waitForPolls(page, 3);
          assert.deepEqual(await modes(page), [GRAPHICS_MODE], 'flick');

          // A pinch: the first finger drives, the second is ignored, and the
          // page does not zoom.
          const first = await at(60, 40);
          const second = {...(await at(250, 150)), id: 1};
          await touch('touchStart', [first]);
          await touch('touchStart', [first, second]);
          for (let step = 1; step <= 5; ++step) {
            const moved = {x: second.x + 8 * step, y: second.y + 6 * step};
            await touch('touchMove', [first, {...second, ...moved}]);
          }
          await waitForPicture(
              page, expectedPicture(120, 40, scratch), 'pinch');
          await sleep(400);
          await touch('touchEnd');
          await stillRunning(120, 40, 'after a pinch');

          const view = await page.evaluate(() => ({
            scrollX, scrollY, scale: visualViewport.scale,
          }));
          assert.deepEqual(view, {scrollX: 0, scrollY: 0, scale: 1});
          const kept = await page.evaluate(() => menus);
          assert.ok(kept.every(Boolean), `context menus ${kept}`);

          // A tap of 50 ms, however late the events arrive.
          const now = Date.now() / 1000;
          await touch('touchStart', [await at(160, 100)], now);
          await touch('touchEnd', [], now + 0.05);
          await waitForEnd(page, [GRAPHICS_MODE, TEXT_MODE]);

          // "Start again": on the screen, big enough for a finger, and a tap
          // on it starts afresh.
          await assertTextFits(page, STARTUP_LINES.length, 'at the end');
          const again = await page.locator('#again').boundingBox();
          assert.ok(
              again.height >= 44, `"Start again" ${again.height} px high`);
          assert.ok(
              onScreen(again, screen.viewport),
              `"Start again" at ${JSON.stringify(again)}`);
          await page.tap('#again');
          await assertStartedAgain(page, problems);
        });
  }
});

// What every visitor meets in the first minute: a readable prompt on a
// phone, a tap anywhere, no zoom, the page from disk or without its
// program, a strict host, a screen reader, and a program that rests.
describe('zcube page for every visitor', () => {
  const NARROW = SCREENS[2];

  test(
      'narrow phone: the prompt reads at 12 px or more, a hint says to ' +
          'tap, a tap near the bottom edge continues',
      async () => {
        const {page, problems} = await openPage(NARROW);
        await assertTextFits(page, STARTUP_LINES.length, NARROW.name);
        const hint = await page.locator('#hint').boundingBox();
        const text = await page.locator('#text').boundingBox();
        assert.ok(
            hint && onScreen(hint, NARROW.viewport) &&
                hint.y >= text.y + text.height,
            `hint at ${JSON.stringify(hint)}, text at ${JSON.stringify(text)}`);
        assert.match(await page.textContent('#hint'), /^Tap anywhere/);
        // The program's own words are as it wrote them.
        const lines = (await page.textContent('#text')).split('\n');
        STARTUP_LINES.forEach((pattern, i) => assert.match(lines[i], pattern));
        await page.touchscreen.tap(
            NARROW.viewport.width / 2, NARROW.viewport.height - 5);
        await waitForGraphics(page);
        assert.deepEqual(problems, []);
        await page.close();
      });

  test('a pinch at the prompt, then a tap: the whole picture on screen',
       async () => {
         const screen = SCREENS[0];
         const {page, problems} = await openPage(screen);
         const touch = fingers(page);
         const {width, height} = screen.viewport;
         await pinch(touch, width / 2, height / 2);
         const now = Date.now() / 1000;
         await touch('touchStart', [{x: 30, y: 30, id: 0}], now);
         await touch('touchEnd', [], now + 0.05);
         await waitForGraphics(page);
         const view = await page.evaluate(() => ({
           scale: visualViewport.scale,
           left: visualViewport.offsetLeft,
           top: visualViewport.offsetTop,
           width: visualViewport.width,
           height: visualViewport.height,
         }));
         assert.equal(view.scale, 1);
         const box = await page.locator('#picture').boundingBox();
         assert.ok(
             box.x >= view.left && box.y >= view.top &&
                 box.x + box.width <= view.left + view.width + 0.1 &&
                 box.y + box.height <= view.top + view.height + 0.1,
             `picture ${JSON.stringify(box)} in ${JSON.stringify(view)}`);
         assert.deepEqual(problems, []);
         await page.close();
       });

  test('opened from disk, the page shows the prompt', async () => {
    const page = await browser.newPage();
    page.setDefaultTimeout(WAIT_MS);
    await page.goto(pathToFileURL(join(resolve(pageDir), 'zcube.html')).href);
    await page.waitForFunction(
        () => document.getElementById('text').textContent.includes(
            'Press any key'));
    await page.keyboard.press('Enter');
    await waitForGraphics(page);
    await page.close();
  });

  // Served from `host`, the page says `why` in its text screen.
  async function assertSaysWhy(host, why) {
    try {
      const page = await browser.newPage();
      page.setDefaultTimeout(WAIT_MS);
      await page.goto(host.url);
      await page.waitForFunction(
          (why) => new RegExp(why).test(
              document.getElementById('text').textContent),
          why.source);
      await page.close();
    } finally {
      await host.close();
    }
  }

  test('without its program or WebAssembly the page says why', async () => {
    await assertSaysWhy(
        await servePage(pageDir, {missing: ['zcube.js']}),
        /cannot run here: .*zcube\.js did not load/);
    await assertSaysWhy(
        await servePage(pageDir, {policy: "default-src 'self'"}),
        /cannot run here: .*must allow 'wasm-unsafe-eval'/);
    const page = await browser.newPage();
    page.setDefaultTimeout(WAIT_MS);
    await page.addInitScript(() => delete window.WebAssembly);
    await page.goto(server.url);
    await page.waitForFunction(
        () => /cannot run here: this browser has no WebAssembly/.test(
            document.getElementById('text').textContent));
    await page.close();
  });

  test(
      'under the strict policy nothing of the page is blocked, nothing ' +
          'is missing and the console stays empty',
      async () => {
        const page = await browser.newPage();
        page.setDefaultTimeout(WAIT_MS);
        const said = [];
        page.on('console', (message) => said.push(message.text()));
        page.on('pageerror', (error) => said.push(String(error)));
        page.on('response', (response) => {
          if (response.status() >= 400)
            said.push(`${response.status()} ${response.url()}`);
        });
        await page.addInitScript(() => {
          window.blocked = [];
          document.addEventListener('securitypolicyviolation', (event) => {
            blocked.push(`${event.effectiveDirective} ${event.blockedURI}`);
          });
        });
        const response = await page.goto(server.url);
        assert.equal(
            response.headers()['content-security-policy'], STRICT_POLICY);
        await page.waitForFunction(
            () => document.getElementById('text').textContent.includes(
                'Press any key'));
        // The style sheet applies; nothing was refused, not even the
        // runtime's fetch of its WebAssembly as a data: address.
        assert.equal(
            await page.evaluate(
                () => getComputedStyle(document.getElementById('text'))
                          .whiteSpace),
            'pre');
        assert.deepEqual(await page.evaluate(() => blocked), []);
        // The icon asked for is there (no 404), and is the programs' own.
        const icon = await page.evaluate(
            () => document.querySelector('link[rel=icon]').href);
        const iconResponse = await page.request.get(icon);
        assert.equal(iconResponse.status(), 200);
        const own = join(scratch, 'icon.png');
        execFileSync(shot, ['32', '216', '--icon', '32', '-o', own]);
        assert.ok(
            (await iconResponse.body()).equals(readFileSync(own)),
            'the icon is not zcube-shot 32 216 --icon 32');
        await page.keyboard.press('Enter');
        await waitForGraphics(page);
        assert.deepEqual(said, []);
        await page.close();
      });

  test(
      'a screen reader finds the prompt in a live region and a named ' +
          'picture; "Start again" shows its focus',
      async () => {
        const {page, problems} = await openPage();
        const session = await page.context().newCDPSession(page);
        const tree = async () =>
            (await session.send('Accessibility.getFullAXTree')).nodes;
        const nodes = await tree();
        const byId = new Map(nodes.map((node) => [node.nodeId, node]));
        const live = (node) => node.properties?.some(
            (p) => p.name === 'live' && p.value.value === 'polite');
        const prompt = nodes.filter(
            (node) => node.role?.value === 'StaticText' &&
                /Press any key/.test(node.name?.value ?? ''));
        assert.ok(prompt.length > 0, 'no prompt in the tree');
        for (let node = prompt[0]; ; node = byId.get(node.parentId)) {
          assert.ok(node, 'the prompt is in no polite live region');
          if (live(node)) break;
        }
        await page.keyboard.press('Enter');
        await waitForGraphics(page);
        const image = (await tree()).find(
            (node) => node.role?.value === 'image');
        assert.match(image?.name?.value ?? '', /cube/);

        const {x, y} = await pixelCentre(page, 160, 100);
        await page.mouse.click(x, y);
        await waitForEnd(page, [GRAPHICS_MODE, TEXT_MODE]);
        const focus = await page.evaluate(() => {
          const style = getComputedStyle(document.activeElement);
          return {
            id: document.activeElement.id,
            outline: style.outlineStyle,
            width: parseFloat(style.outlineWidth),
          };
        });
        assert.equal(focus.id, 'again');
        assert.notEqual(focus.outline, 'none');
        assert.ok(focus.width >= 2, `outline ${focus.width} px`);
        assert.deepEqual(problems, []);
        await page.close();
      });

  // The pictures drawn for a scripted pointer, with the program resting
  // between moves or computing every frame.
  async function drawnPictures(rests) {
    const {page, problems} = await openPage();
    await page.evaluate((rests) => {
      zcube.rests = rests;
      zcube.drawn = [];
      const show = zcube.showPicture;
      zcube.showPicture = function(rgba, ...place) {
        const before = this.picturesDrawn;
        show.call(this, rgba, ...place);
        if (this.picturesDrawn === before) return;
        let hash = 2166136261;
        for (const byte of rgba) hash = Math.imul(hash ^ byte, 16777619);
        this.drawn.push(hash >>> 0);
      };
    }, rests);
    await countPolls(page);
    await page.keyboard.press('Enter');
    await waitForGraphics(page);
    const places = [
      {column: 20, row: 30, yaw: 40, pitch: 30},
      {column: 150, row: 7, yaw: 44, pitch: 7},
      {column: 300, row: 190, yaw: 600 & 255, pitch: 190},
    ];
    const pollsWhileStill = [];
    for (const {column, row, yaw, pitch} of places) {
      const {x, y} = await pixelCentre(page, column, row);
      await page.mouse.move(x, y);
      await waitForPicture(
          page, expectedPicture(yaw, pitch, scratch), `yaw ${yaw}`);
      await sleep(200);
      const from = await page.evaluate(() => zcube.polls);
      await sleep(500);
      pollsWhileStill.push(await page.evaluate(() => zcube.polls) - from);
      if (rests) assert.equal(await page.evaluate(() => zcube.resting), true);
    }
    const drawn = await page.evaluate(() => zcube.drawn);
    await page.mouse.down();
    await waitForEnd(page, [GRAPHICS_MODE, TEXT_MODE]);
    assert.deepEqual(problems, []);
    await page.close();
    return {drawn, pollsWhileStill};
  }

  test(
      'with the pointer still the program rests, and draws the same ' +
          'pictures as when it computes every frame',
      async () => {
        const computing = await drawnPictures(false);
        const resting = await drawnPictures(true);
        // The first frame, the start position, then at least one per place
        // (each checked on the way).
        assert.ok(computing.drawn.length >= 5, `${computing.drawn}`);
        assert.deepEqual(resting.drawn, computing.drawn);
        assert.ok(
            computing.pollsWhileStill.every((polls) => polls > 10),
            `computing: ${computing.pollsWhileStill} polls in 0.5 s`);
        assert.deepEqual(resting.pollsWhileStill, [0, 0, 0]);
      });
});

// The picture in the largest 4:3 area of the viewport, one canvas pixel to
// each device pixel it covers, as the screen shows it: at 1920x1080 all of
// 1440x1080; where a whole multiple of 320x240 loses at most 1/16 of the
// width it is taken instead, exactly zcube-shot's --scale N --aspect.
const PICTURE_SIZES = [
  {
    name: '1920x1080',
    screen: {viewport: {width: 1920, height: 1080}},
    size: [1440, 1080]
  },
  {
    name: '1400x1000, four times',
    screen: {viewport: {width: 1400, height: 1000}},
    size: [1280, 960],
    times: 4
  },
  {
    name: 'phone at 1.75 device pixels a pixel, twice',
    screen: touchScreen({width: 390, height: 844}, 1.75),
    size: [640, 480],
    times: 2
  },
  {
    name: 'phone on its side at 3',
    screen: touchScreen({width: PHONE.height, height: PHONE.width}, 3),
    size: [1560, 1170]
  },
];

describe('zcube page: the picture as large as the screen', () => {
  for (const {name, screen, size, times} of PICTURE_SIZES) {
    test(
        `${name}: ${size.join('x')} device pixels, each by its centre`,
        async () => {
          const {page, problems} = await openPage(screen);
          await page.keyboard.press('Enter');
          await waitForGraphics(page);
          const {x, y} = await pixelCentre(page, 100, 60);
          await page.mouse.move(x, y);
          await waitForPicture(
              page, expectedPicture(200, 60, scratch), `${name}: yaw 200`);
          const shown = await page.evaluate(() => {
            const canvas = document.getElementById('picture');
            const box = canvas.getBoundingClientRect();
            return {
              width: canvas.width,
              height: canvas.height,
              ratio: devicePixelRatio,
              box: {x: box.x, y: box.y, width: box.width, height: box.height},
            };
          });
          assert.deepEqual([shown.width, shown.height], size, name);
          const {viewport} = screen;
          const device = (css) => css * shown.ratio;
          assert.ok(
              Math.abs(device(shown.box.width) - size[0]) < 0.5 &&
                  Math.abs(device(shown.box.height) - size[1]) < 0.5,
              `${name}: canvas box ${JSON.stringify(shown.box)}`);
          assert.ok(onScreen(shown.box, viewport), `${name}: off the screen`);
          // At whole device pixels, and centred within the few that put it
          // at an offset layout holds exactly.
          const left = device(shown.box.x), top = device(shown.box.y);
          assert.ok(
              Number.isInteger(left) && Number.isInteger(top),
              `${name}: at ${left}, ${top} device pixels`);
          const off = (start, length, room) =>
              Math.abs(device(2 * start + length - room)) / 2;
          assert.ok(
              off(shown.box.x, shown.box.width, viewport.width) <= 4 &&
                  off(shown.box.y, shown.box.height, viewport.height) <= 4,
              `${name}: not centred`);
          // The screen shows the canvas as it is, pixel for pixel (the touch
          // hint over it put aside).
          await page.evaluate(() => {
            document.getElementById('turn').style.visibility = 'hidden';
          });
          const canvasBytes = await canvasData(page);
          const screenshot =
              PNG.sync.read(await page.screenshot({scale: 'device'}));
          let wrong = 0;
          for (let r = 0; r < size[1]; ++r) {
            for (let c = 0; c < size[0]; ++c) {
              const from = 4 * (r * size[0] + c);
              const to = 4 * ((r + top) * screenshot.width + c + left);
              for (let i = 0; i < 3; ++i) {
                wrong += canvasBytes[from + i] !== screenshot.data[to + i];
              }
            }
          }
          assert.equal(wrong, 0, `${name}: the screen differs from the canvas`);
          if (times) {
            const want = expectedScaled(200, 60, times, scratch);
            assert.equal(want.width, size[0]);
            assert.ok(
                canvasBytes.equals(want.data),
                `${name}: not zcube-shot's --scale ${times} --aspect`);
          }
          assert.deepEqual(problems, []);
          await page.close();
        });
  }
});

// What the field's audits of the page found, each mended.
describe('zcube page as audited', () => {
  test(
      'zoom is allowed at the prompt: the viewport forbids none and a ' +
          'pinch zooms; the picture still does not',
      async () => {
        const screen = SCREENS[0];
        const {page, problems} = await openPage(screen);
        const allowed = await page.evaluate(
            () => ({
              viewport: document.querySelector('meta[name=viewport]').content,
              touchAction: getComputedStyle(document.body).touchAction,
            }));
        assert.doesNotMatch(
            allowed.viewport, /user-scalable\s*=\s*(no|0)|maximum-scale/);
        assert.notEqual(allowed.touchAction, 'none');
        const touch = fingers(page);
        const zoomAfterPinch = async (x, y) => {
          await pinch(touch, x, y);
          return page.evaluate(() => visualViewport.scale);
        };
        const {width, height} = screen.viewport;
        assert.ok(await zoomAfterPinch(width / 2, height / 2) > 1, 'no zoom');
        const now = Date.now() / 1000;
        await touch('touchStart', [{x: 30, y: 30, id: 0}], now);
        await touch('touchEnd', [], now + 0.05);
        await waitForGraphics(page);
        await page.waitForFunction(() => visualViewport.scale === 1);
        assert.equal(await zoomAfterPinch(width / 2, height / 2), 1);
        assert.deepEqual(await modes(page), [GRAPHICS_MODE]);
        assert.doesNotMatch(
            await page.evaluate(
                () => document.querySelector('meta[name=viewport]').content),
            /maximum-scale/);
        assert.deepEqual(problems, []);
        await page.close();
      });

  test(
      'on a touch screen the cube says how it is turned until the first ' +
          'drag, and offers full screen without ending the run',
      async () => {
        const screen = SCREENS[0];
        const {page, problems} = await openPage(screen);
        const touch = fingers(page);
        await page.tap('#text');
        await waitForGraphics(page);
        assert.equal(await shown(page, '#turn'), true);
        assert.match(
            await page.textContent('#turn'), /Drag to turn.*tap to end/);
        const at = (column, row) =>
            pixelCentre(page, column, row).then(({x, y}) => ({x, y, id: 0}));
        // A tap on the full screen control is not a tap on the cube.
        assert.equal(await shown(page, '#full'), true);
        await page.tap('#full');
        await page.waitForFunction(() => document.fullscreenElement !== null);
        await sleep(300);
        assert.deepEqual(await modes(page), [GRAPHICS_MODE]);
        assert.equal(await shown(page, '#turn'), true);
        await touch('touchStart', [await at(20, 20)]);
        for (let step = 1; step <= 5; ++step) {
          await touch('touchMove', [await at(20 + 10 * step, 20 + 5 * step)]);
        }
        await touch('touchEnd');
        assert.equal(await shown(page, '#turn'), false);
        assert.deepEqual(await modes(page), [GRAPHICS_MODE]);
        assert.deepEqual(problems, []);
        await page.close();
      });

  test(
      'Alt+Enter toggles full screen and is no key for the program; ' +
          'with a mouse there is no touch hint',
      async () => {
        const {page, problems} = await openPage();
        await page.keyboard.press('Alt+Enter');
        await page.waitForFunction(() => document.fullscreenElement !== null);
        await sleep(200);
        assert.deepEqual(await modes(page), []);
        await page.keyboard.press('Enter');
        await waitForGraphics(page);
        assert.equal(await shown(page, '#turn'), false);
        assert.equal(await shown(page, '#full'), false);
        await page.keyboard.press('Alt+Enter');
        await page.waitForFunction(() => document.fullscreenElement === null);
        assert.deepEqual(await modes(page), [GRAPHICS_MODE]);
        assert.deepEqual(problems, []);
        await page.close();
      });

  test(
      'with JavaScript off the page says so alone, in the middle', async () => {
        const context = await browser.newContext(
            {javaScriptEnabled: false, viewport: {width: 1280, height: 900}});
        const page = await context.newPage();
        await page.goto(server.url);
        assert.equal(await shown(page, '#loading'), false);
        assert.equal(await shown(page, '#text'), false);
        const box = await page.locator('noscript p').boundingBox();
        assert.ok(box, 'no message');
        const middle = box.y + box.height / 2;
        assert.ok(Math.abs(middle - 450) < 100, `message at ${box.y}`);
        await context.close();
      });

  test('without zcube.js a touch screen is not told to tap', async () => {
    const host = await servePage(pageDir, {missing: ['zcube.js']});
    try {
      const page = await browser.newPage(SCREENS[0]);
      page.setDefaultTimeout(WAIT_MS);
      await page.goto(host.url);
      await page.waitForFunction(
          () =>
              /did not load/.test(document.getElementById('text').textContent));
      assert.equal(await shown(page, '#hint'), false);
      assert.equal(await shown(page, '#loading'), false);
      await page.close();
    } finally {
      await host.close();
    }
  });

  test(
      'the hint and "Start again" follow the last line; the button is dark',
      async () => {
        const lastLineBottom = (page) => page.evaluate(() => {
          const node = document.getElementById('text').firstChild;
          const range = document.createRange();
          const end = node.data.trimEnd().length;
          range.setStart(node, end - 1);
          range.setEnd(node, end);
          return range.getBoundingClientRect().bottom;
        });
        const {page, problems} = await openPage(SCREENS[3]);
        const hint = await page.locator('#hint').boundingBox();
        const prompt = await lastLineBottom(page);
        assert.ok(
            hint.y >= prompt && hint.y - prompt < 50,
            `hint at ${hint.y}, last line ends at ${prompt}`);
        await page.tap('#text');
        await waitForGraphics(page);
        const {x, y} = await pixelCentre(page, 160, 100);
        const now = Date.now() / 1000;
        const touch = fingers(page);
        await touch('touchStart', [{x, y, id: 0}], now);
        await touch('touchEnd', [], now + 0.05);
        await waitForEnd(page, [GRAPHICS_MODE, TEXT_MODE]);
        const again = await page.locator('#again').boundingBox();
        const end = await lastLineBottom(page);
        assert.ok(
            again.y >= end && again.y - end < 60,
            `"Start again" at ${again.y}, last line ends at ${end}`);
        const colour = await page.evaluate(
            () => getComputedStyle(document.getElementById('again'))
                      .backgroundColor);
        const [red, green, blue] = colour.match(/\d+/g).map(Number);
        assert.ok(red + green + blue < 3 * 128, `button ${colour}`);
        assert.deepEqual(problems, []);
        await page.close();
      });
});
