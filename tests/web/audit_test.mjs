// The zcube page as the field's own audits see it: axe-core finds no
// violation at the prompt, with the cube shown and at the end, on a phone
// and on a desktop; a phone on a slow network and CPU sees no layout shift
// to speak of (cumulative layout shift at most 0.1, web.dev's "good").
// Usage: node audit_test.mjs PAGE_DIR
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {createRequire} from 'node:module';
import {after, before, describe, test} from 'node:test';

import {launchBrowser, servePage, slowPhonePage} from './harness.mjs';

const [pageDir] = process.argv.slice(2);
if (!pageDir) {
  console.error('usage: node audit_test.mjs PAGE_DIR');
  process.exit(2);
}
const AXE =
    readFileSync(createRequire(import.meta.url).resolve('axe-core'), 'utf8');
const WAIT_MS = 20000;

let browser, server;
before(async () => {
  server = await servePage(pageDir, {gzip: true});
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

const SCREENS = [
  {name: 'desktop', viewport: {width: 1280, height: 900}},
  {
    name: 'phone',
    viewport: {width: 360, height: 640},
    deviceScaleFactor: 2,
    isMobile: true,
    hasTouch: true
  },
];

// axe-core's violations of the page as it is now, each with its rule, the
// elements it found and why.
async function violations(page) {
  await page.evaluate(AXE);
  return page.evaluate(async () => {
    const found = await axe.run(document);
    return found.violations.map(
        (violation) => ({
          rule: violation.id,
          nodes: violation.nodes.map(
              (node) => `${node.target.join(' ')}: ${node.failureSummary}`),
        }));
  });
}

describe('zcube page audited', () => {
  for (const {name, ...screen} of SCREENS) {
    test(
        `${name}: axe-core finds nothing at the prompt, the cube, the end`,
        async () => {
          const page = await browser.newPage(screen);
          page.setDefaultTimeout(WAIT_MS);
          await page.goto(server.url);
          await page.waitForFunction(
              () => document.getElementById('text').textContent.includes(
                  'Press any key'));
          assert.deepEqual(await violations(page), [], 'at the prompt');
          await page.keyboard.press('Enter');
          await page.waitForFunction(() => zcube.picturesDrawn > 0);
          assert.deepEqual(await violations(page), [], 'with the cube');
          await page.keyboard.down('Escape');
          const box = await page.locator('#picture').boundingBox();
          await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
          await page.waitForSelector('#again', {state: 'visible'});
          assert.deepEqual(await violations(page), [], 'at the end');
          await page.close();
        });
  }

  test(
      'a phone on Fast 3G with a 4x slower CPU: no layout shift to speak of',
      async () => {
        const context = await browser.newContext(SCREENS[1]);
        const page = await slowPhonePage(context);
        await page.addInitScript(() => {
          window.shifts = [];
          new PerformanceObserver((list) => {
            for (const shift of list.getEntries()) {
              if (!shift.hadRecentInput) shifts.push(shift.value);
            }
          }).observe({type: 'layout-shift', buffered: true});
        });
        await page.goto(server.url);
        await page.waitForFunction(
            () => document.getElementById('text').textContent.includes(
                'Press any key'));
        // Layout shifts are reported a frame or so after they happen.
        await page.waitForTimeout(1000);
        const shifts = await page.evaluate(() => shifts);
        const total = shifts.reduce((sum, value) => sum + value, 0);
        assert.ok(total <= 0.1, `layout shift ${total} (${shifts})`);
        await context.close();
      });
});
