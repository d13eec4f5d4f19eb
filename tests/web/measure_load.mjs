// How soon a visitor on a slow phone sees something: the page loaded over
// DevTools' Fast 3G (562.5 ms latency, 180,000 B/s down, 84,375 B/s up)
// with the CPU 4x slower, each time afresh. Prints, per run and as the
// median, when the first words were painted (first-contentful-paint) and
// when the prompt was on the page, in ms from the start of navigation.
// Prints figures; checks nothing.
// Usage: node measure_load.mjs PAGE_DIR [RUNS]
import {CPU_SLOWDOWN, launchBrowser, servePage, slowPhonePage} from
    './harness.mjs';

const [pageDir, runsText = '5'] = process.argv.slice(2);
if (!pageDir) {
  console.error('usage: node measure_load.mjs PAGE_DIR [RUNS]');
  process.exit(2);
}
const runs = Number(runsText);

const server = await servePage(pageDir);
const browser = await launchBrowser();

async function loadOnce() {
  const context = await browser.newContext(
      {viewport: {width: 360, height: 640}, isMobile: true, hasTouch: true});
  const page = await slowPhonePage(context);
  await page.goto(server.url, {waitUntil: 'commit'});
  const prompt = await page.waitForFunction(
      () => document.body?.textContent.includes('Press any key') &&
          performance.now(),
      null, {polling: 'raf'});
  const promptMs = await prompt.jsonValue();
  // The paint entry is queued a little after the paint itself.
  const wordsMs = await page.evaluate(() => new Promise((resolve) => {
    new PerformanceObserver((list) => {
      const paint = list.getEntriesByName('first-contentful-paint')[0];
      if (paint) resolve(paint.startTime);
    }).observe({type: 'paint', buffered: true});
    setTimeout(() => resolve(NaN), 5000);
  }));
  await context.close();
  return {wordsMs, promptMs};
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] :
                             (sorted[middle - 1] + sorted[middle]) / 2;
};

console.log(
    `Fast 3G, CPU ${CPU_SLOWDOWN}x slower, ${runs} loads (ms from navigation)`);
const results = [];
for (let run = 1; run <= runs; ++run) {
  const result = await loadOnce();
  results.push(result);
  console.log(`  load ${run}: words ${result.wordsMs.toFixed(0)}, prompt ${
      result.promptMs.toFixed(0)}`);
}
console.log(`  median: words ${
    median(results.map((r) => r.wordsMs)).toFixed(0)}, prompt ${
    median(results.map((r) => r.promptMs)).toFixed(0)}`);

await browser.close();
await server.close();
