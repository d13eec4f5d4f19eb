// Lighthouse's four scores for the page, served gzipped under the strict
// policy, on its mobile (a slow phone, simulated) and desktop settings, with
// the audits that fall short. Prints figures; checks nothing.
// Usage: node measure_lighthouse.mjs PAGE_DIR
import {execFileSync} from 'node:child_process';

import * as chromeLauncher from 'chrome-launcher';
import lighthouse from 'lighthouse';
import desktopConfig from 'lighthouse/core/config/desktop-config.js';

import {servePage} from './harness.mjs';

const [pageDir] = process.argv.slice(2);
if (!pageDir) {
  console.error('usage: node measure_lighthouse.mjs PAGE_DIR');
  process.exit(2);
}

const chromePath = process.env.CHROME_PATH ||
    execFileSync('sh', ['-c', 'command -v chromium'], {encoding: 'utf8'})
        .trim();
const flags = ['--headless=new', '--disable-gpu'];
// Chromium's sandbox does not run as root.
if (process.getuid?.() === 0) flags.push('--no-sandbox');

const server = await servePage(pageDir, {gzip: true});
const chrome = await chromeLauncher.launch({chromePath, chromeFlags: flags});
try {
  for (const [name, config] of [['mobile', undefined],
                                ['desktop', desktopConfig]]) {
    const result = await lighthouse(
        server.url, {port: chrome.port, output: 'json', logLevel: 'error'},
        config);
    const {categories, audits} = result.lhr;
    const scores = Object.values(categories)
                       .map((c) => `${c.title} ${Math.round(100 * c.score)}`)
                       .join(', ');
    console.log(`${name}: ${scores}`);
    const metrics = ['first-contentful-paint', 'largest-contentful-paint',
                     'total-blocking-time', 'cumulative-layout-shift',
                     'speed-index'];
    console.log(`  ${
        metrics.map((id) => `${id} ${audits[id].displayValue}`).join(', ')}`);
    for (const category of Object.values(categories)) {
      for (const ref of category.auditRefs) {
        const audit = audits[ref.id];
        if (ref.weight > 0 && audit.score !== null && audit.score < 1) {
          console.log(`  ${category.id}: ${audit.id} ${audit.score}` +
                      (audit.displayValue ? ` (${audit.displayValue})` : ''));
        }
      }
    }
  }
} finally {
  await chrome.kill();
  await server.close();
}
