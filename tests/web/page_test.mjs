// The zcube page in Chromium: the prompt, the key read, mode 13h on the
// canvas pixel for pixel as zcube-shot draws it, and the ways a run ends.
// Usage: node page_test.mjs PAGE_DIR ZCUBE_SHOT
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, describe, test} from 'node:test';

import {launchBrowser, servePage} from './harness.mjs';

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

async function openPage() {
  const page = await browser.newPage({viewport: {width: 1280, height: 900}});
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
  await page.waitForFunction(() => zcube.refreshes > 0);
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

// Where a canvas pixel's centre lies on the page.
async function pixelCentre(page, column, row) {
  const box = await page.locator('#picture').boundingBox();
  return {
    x: box.x + (column + 0.5) * box.width / 320,
    y: box.y + (row + 0.5) * box.height / 200,
  };
}

// Waits until the canvas holds `rgba`; on a time-out, says how far off the
// last picture was.
async function waitForPicture(page, rgba, what) {
  await page.evaluate((base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const context = document.getElementById('picture').getContext('2d');
    window.pictureMismatch = () => {
      const data = context.getImageData(0, 0, 320, 200).data;
      let wrong = 0;
      for (let i = 0; i < data.length; ++i) wrong += data[i] !== bytes[i];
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
        await page.waitForFunction(
            () => document.getElementById('text').textContent.includes(
                'Press any key'));
        assert.deepEqual(await modes(page), []);
        assert.deepEqual(problems, []);
        await page.close();
      });

  test(
      'an arrow key continues; the pointer turns the cube; a held button ' +
          'ends the run',
      async () => {
        const {page, problems} = await openPage();
        await page.keyboard.press('ArrowLeft');
        await waitForGraphics(page);

        // Canvas pixel (column, row) is driver position (2 * column, row): yaw
        // is its low byte, and so is pitch. Past the corner the pointer clamps
        // to (638, 199).
        const places = [
          {column: 16, row: 32, yaw: 32, pitch: 32},
          {column: 200, row: 100, yaw: 144, pitch: 100},
          {column: 150, row: 7, yaw: 44, pitch: 7},
          {column: 340, row: 215, yaw: 638 & 255, pitch: 199},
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
