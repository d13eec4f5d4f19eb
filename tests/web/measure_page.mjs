// Size of the page and what the tab costs at the prompt (3 s), with the cube
// shown and the pointer still (SECONDS, 10 unless given) and while the cube
// turns (the pointer circles over the canvas for SECONDS): the CPU
// time of Chromium's processes (DevTools SystemInfo.getProcessInfo), the
// tab's main thread busy time (Performance.getMetrics TaskDuration) and the
// pictures drawn. The pointer moves on a schedule of 70 moves a second, the
// rate bench/measure-window.sh turns the window's cube at, so that each
// picture the VGA's 70 Hz refresh shows is a new one.
// Prints figures; checks nothing.
// The viewport is 960x720 unless given, the picture then three times
// 320x240 as in the window at its first size.
// Usage: node measure_page.mjs PAGE_DIR [SECONDS] [WIDTHxHEIGHT]
import {existsSync, readFileSync} from 'node:fs';
import {join} from 'node:path';
import {gzipSync} from 'node:zlib';

import {launchBrowser, servePage} from './harness.mjs';

const [pageDir, secondsText = '10', viewportText = '960x720'] =
    process.argv.slice(2);
if (!pageDir || !/^\d+x\d+$/.test(viewportText)) {
  console.error(
      'usage: node measure_page.mjs PAGE_DIR [SECONDS] [WIDTHxHEIGHT]');
  process.exit(2);
}
const seconds = Number(secondsText);

let total = 0, totalGzip = 0;
// The page's files, whichever of them this build has.
const FILES = [
  'zcube.html', 'page.js', 'page.css', 'zcube.png', 'zcube.js', 'zcube.wasm',
];
for (const name of FILES.filter((name) => existsSync(join(pageDir, name)))) {
  const bytes = readFileSync(join(pageDir, name));
  const gzip = gzipSync(bytes, {level: 9}).length;
  total += bytes.length;
  totalGzip += gzip;
  console.log(
      `${name.padEnd(11)} ${String(bytes.length).padStart(7)} bytes,` +
      ` ${String(gzip).padStart(6)} gzipped`);
}
console.log(
    `${'page'.padEnd(11)} ${String(total).padStart(7)} bytes,` +
    ` ${String(totalGzip).padStart(6)} gzipped`);

const server = await servePage(pageDir);
const browser = await launchBrowser();
const [width, height] = viewportText.split('x').map(Number);
const page = await browser.newPage({viewport: {width, height}});
const browserSession = await browser.newBrowserCDPSession();
const pageSession = await page.context().newCDPSession(page);
await pageSession.send('Performance.enable');

async function sample() {
  const {processInfo} = await browserSession.send('SystemInfo.getProcessInfo');
  const cpu = {};
  for (const {type, cpuTime} of processInfo) {
    cpu[type] = (cpu[type] ?? 0) + cpuTime;
  }
  const {metrics} = await pageSession.send('Performance.getMetrics');
  const task = metrics.find((m) => m.name === 'TaskDuration').value;
  const drawn = await page.evaluate(() => zcube.picturesDrawn);
  return {cpu, task, drawn, at: performance.now()};
}

const percent = (busy, elapsed) => `${(100 * busy / elapsed).toFixed(1)} %`;
function report(start, end) {
  const elapsed = (end.at - start.at) / 1000;
  console.log(`  pictures drawn       ${
      ((end.drawn - start.drawn) / elapsed).toFixed(2)} per second`);
  console.log(`  tab main thread busy ${
      percent(end.task - start.task, elapsed)} (TaskDuration)`);
  const busy = (type) => end.cpu[type] - (start.cpu[type] ?? 0);
  for (const type of Object.keys(end.cpu).sort()) {
    console.log(`  ${(type + ' CPU').padEnd(20)} ${
        percent(busy(type), elapsed)} of one core`);
  }
  // What the page itself costs: its renderer and the GPU process drawing it.
  console.log(`  ${'renderer + GPU CPU'.padEnd(20)} ${
      percent(busy('renderer') + (busy('GPU') || 0), elapsed)} of one core`);
}


await page.goto(server.url);
await page.waitForFunction(
    () => typeof zcube === 'object' &&
        document.getElementById('text').textContent.includes('Press any key'));
// The prompt: the key read awaits a key event, so the tab should be idle
// once the page has loaded and its code has been compiled.
await new Promise((done) => setTimeout(done, 2000));
const promptStart = await sample();
await new Promise((done) => setTimeout(done, 3000));
console.log('over 3 s at the prompt:');
report(promptStart, await sample());

await page.keyboard.press('Enter');
await page.waitForFunction(() => zcube.picturesDrawn > 0);
const box = await page.locator('#picture').boundingBox();
await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
await new Promise((done) => setTimeout(done, 1000));
const stillStart = await sample();
await new Promise((done) => setTimeout(done, seconds * 1000));
console.log(`over ${seconds} s with the cube shown and the pointer still:`);
report(stillStart, await sample());

// DevTools' own mouse moves each wait for a frame of headless Chromium's
// 60 Hz, so the moves are made in the page, as pointer events on the
// schedule.
const start = await sample();
const moves = await page.evaluate(({box, seconds}) => new Promise((done) => {
  const MOVE_MS = 1000 / 70;
  const from = performance.now();
  let step = 0;
  const move = () => {
    const angle = step * 0.05;
    window.dispatchEvent(new PointerEvent('pointermove', {
      pointerType: 'mouse', isPrimary: true,
      clientX: box.x + box.width * (0.5 + 0.4 * Math.cos(angle)),
      clientY: box.y + box.height * (0.5 + 0.4 * Math.sin(angle)),
    }));
    ++step;
    if (performance.now() - from >= seconds * 1000) {
      done(step);
    } else {
      setTimeout(move, Math.max(0, from + step * MOVE_MS - performance.now()));
    }
  };
  move();
}), {box, seconds});
const end = await sample();
console.log(`over ${seconds} s with the cube turning (${
    (moves / seconds).toFixed(1)} moves a second):`);
report(start, end);

await browser.close();
await server.close();
