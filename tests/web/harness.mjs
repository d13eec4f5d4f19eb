// What the page test and the measuring script share: the page served on a
// free port of 127.0.0.1, and Chromium from PATH driven by Playwright.
import {execFileSync} from 'node:child_process';
import {createReadStream, existsSync, statSync} from 'node:fs';
import {createServer} from 'node:http';
import {extname, join, normalize, resolve} from 'node:path';
import {createGzip} from 'node:zlib';

let chromium;
try {
  ({chromium} = await import('playwright-core'));
} catch {
  console.error('playwright-core is missing: run `npm ci` in tests/web');
  process.exit(1);
}

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};

// The strictest policy a host may set that still lets the page run: its
// own files only, no inline script or style, WebAssembly compiled.
export const STRICT_POLICY = "default-src 'self'; " +
    "script-src 'self' 'wasm-unsafe-eval'; style-src 'self'";

// DevTools' Fast 3G (562.5 ms latency, 180,000 B/s down, 84,375 B/s up)
// and the slower CPU of a phone, for the measures of a slow phone.
export const FAST_3G = {
  offline: false,
  latency: 562.5,
  downloadThroughput: 180000,
  uploadThroughput: 84375,
};
export const CPU_SLOWDOWN = 4;

// A new page of `context` on a slow phone's network and CPU, with nothing
// cached, so that each load fetches every file.
export async function slowPhonePage(context) {
  const page = await context.newPage();
  page.setDefaultTimeout(60000);
  const session = await context.newCDPSession(page);
  await session.send('Network.enable');
  await session.send('Network.setCacheDisabled', {cacheDisabled: true});
  await session.send('Network.emulateNetworkConditions', FAST_3G);
  await session.send('Emulation.setCPUThrottlingRate', {rate: CPU_SLOWDOWN});
  return page;
}

// Serves the files of `dir` with the strict policy, or `policy`; resolves
// to the page's address and a close. `missing` names files to answer with
// 404; with `gzip` each file goes gzipped to a browser that takes it, as a
// web server's own compression sends it.
export function servePage(
    pageDir, {missing = [], policy = STRICT_POLICY, gzip = false} = {}) {
  const dir = resolve(pageDir);
  const server = createServer((request, response) => {
    const path =
        normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname))
            .replace(/^(\.\.[/\\])+/, '');
    const file = join(dir, path === '/' ? 'zcube.html' : path);
    if (!file.startsWith(dir) || !existsSync(file) ||
        !statSync(file).isFile() || missing.includes(path.slice(1))) {
      response.writeHead(404).end();
      return;
    }
    const zipped =
        gzip && /\bgzip\b/.test(request.headers['accept-encoding'] ?? '');
    response.writeHead(200, {
      'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream',
      'Cache-Control': 'no-store',
      'Content-Security-Policy': policy,
      ...(zipped ? {'Content-Encoding': 'gzip', 'Vary': 'Accept-Encoding'} :
                   {}),
    });
    const content = createReadStream(file);
    if (zipped) {
      content.pipe(createGzip({level: 9})).pipe(response);
    } else {
      content.pipe(response);
    }
  });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const {port} = server.address();
      resolve({
        url: `http://127.0.0.1:${port}/zcube.html`,
        close: () => new Promise((done) => server.close(done)),
      });
    });
  });
}

function chromiumOnPath() {
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync(
                 'sh', ['-c', `command -v ${name}`], {encoding: 'utf8'})
          .trim();
    } catch {
      // not this one
    }
  }
  throw new Error('no chromium on PATH');
}

export function launchBrowser() {
  return chromium.launch({
    executablePath: chromiumOnPath(),
    headless: true,
    args: [
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
    ],
  });
}
