"use strict";
// The page's half of the emulated PC: the text screen, the keyboard, the
// canvas and the mouse. zcube.js calls these through `zcube`.
const zcube = (() => {
  const TEXT_ROWS = 25;
  const GRAPHICS_MODE = 0x13;
  const body = document.body;
  const screen = document.getElementById("screen");
  const text = document.getElementById("text");
  const canvas = document.getElementById("picture");
  // Desynchronized: the picture goes to the screen without waiting for
  // the page's next composited frame.
  const context =
      canvas.getContext("2d", { alpha: false, desynchronized: true });

  // Keys without a character code: 0, then the PC scan code.
  const SCAN_CODES = {
    ArrowUp: 0x48, ArrowDown: 0x50, ArrowLeft: 0x4B, ArrowRight: 0x4D,
    F1: 0x3B, F2: 0x3C, F3: 0x3D, F4: 0x3E, F5: 0x3F, F6: 0x40, F7: 0x41,
    F8: 0x42, F9: 0x43, F10: 0x44, F11: 0x85, F12: 0x86,
    Home: 0x47, End: 0x4F, PageUp: 0x49, PageDown: 0x51,
    Insert: 0x52, Delete: 0x53,
  };
  const CHARACTER_CODES = { Escape: 27, Enter: 13, Backspace: 8, Tab: 9 };

  // The codes one key gives the key read, or null when it is not a key of
  // its own (a modifier, a dead key).
  function keyCodes(event) {
    const key = event.key;
    if (key in SCAN_CODES) return [0, SCAN_CODES[key]];
    if (key in CHARACTER_CODES) return [CHARACTER_CODES[key]];
    if ([...key].length !== 1) return null;
    // Ctrl with a letter is a control code: Ctrl-C is 3.
    if (event.ctrlKey && !event.altKey && /^[a-z]$/i.test(key)) {
      return [key.toUpperCase().charCodeAt(0) - 64];
    }
    const point = key.codePointAt(0);
    if (point < 256) return [point];
    // Beyond Latin-1, as a terminal sends it: the first byte of its UTF-8.
    return [new TextEncoder().encode(key)[0]];
  }

  const keys = [];  // typed ahead, not yet read
  let keyWaiter = null;
  let graphics = false;
  let over = false;
  let problem = false;  // the page could not run the program

  function queueKeys(codes) {
    keys.push(...codes);
    if (keyWaiter) {
      keyWaiter();
      keyWaiter = null;
    }
  }

  // Full screen, as the desktop window's Alt+Enter gives it.
  const root = document.documentElement;
  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (root.requestFullscreen) {
      root.requestFullscreen().catch(() => {});
    }
  }
  if (document.fullscreenEnabled) body.classList.add("can-fill");
  document.getElementById("full").addEventListener("click", toggleFullScreen);

  window.addEventListener("keydown", (event) => {
    if (event.altKey && event.key === "Enter") {
      event.preventDefault();
      if (!event.repeat) toggleFullScreen();
      return;
    }
    // Keys typed while the cube is shown are not read; leave them to the
    // browser.
    if (graphics || over) return;
    const codes = keyCodes(event);
    if (!codes) return;
    event.preventDefault();
    queueKeys(codes);
  });

  // Pointer place in the canvas's device pixels from its top left
  // (0..MAX_PLACE: the program takes the pixel under it), and buttons (bit
  // 0 left, 1 right, 2 middle: the DOM's order). A press between two polls
  // still counts at the next one.
  const MAX_PLACE = 0x1FFF;
  let pointerX = 0, pointerY = 0, held = 0, pressed = 0;
  const devicePlace = (offset, size, pixels) =>
      Math.min(Math.max(Math.floor(offset * pixels / size), 0), MAX_PLACE);
  function movePointer(event) {
    const box = canvas.getBoundingClientRect();
    if (box.width > 0 && box.height > 0) {
      pointerX =
          devicePlace(event.clientX - box.left, box.width, canvas.width);
      pointerY =
          devicePlace(event.clientY - box.top, box.height, canvas.height);
    }
  }

  // A finger or a pen moves the pointer without pressing a button, so a
  // drag turns the cube. A tap, a touch that lifts within TAP_MS and never
  // strays more than TAP_SLOP_PX CSS pixels from where it went down, is a
  // left-button press. Only the first finger of a multi-touch counts.
  const TAP_MS = 300;
  const TAP_SLOP_PX = 10;
  let touch = null;  // the first finger or the pen while it is down
  function trackTouch(event) {
    if (!event.isPrimary) return;
    if (event.type === "pointercancel") {
      touch = null;
      return;
    }
    movePointer(event);
    if (event.type === "pointerdown") {
      touch = { x: event.clientX, y: event.clientY, at: event.timeStamp };
      return;
    }
    if (!touch) return;
    if (Math.hypot(event.clientX - touch.x, event.clientY - touch.y) >
        TAP_SLOP_PX) {
      touch.strayed = true;
      // The first drag has shown how the cube turns.
      if (graphics) body.classList.add("dragged");
    }
    if (event.type === "pointerup") {
      if (!touch.strayed && event.timeStamp - touch.at <= TAP_MS && graphics) {
        pressed |= 1;
      }
      touch = null;
    }
  }

  // The program at rest waits for the pointer to do something.
  let inputWaiter = null;
  function trackPointer(event) {
    // The page's own controls are not the pointer's.
    if (event.target instanceof HTMLButtonElement) return;
    if (event.pointerType === "touch" || event.pointerType === "pen") {
      trackTouch(event);
    } else {
      movePointer(event);
      held = event.buttons & 7;
      pressed |= held;
    }
    wakeProgram();
  }
  for (const type of ["pointermove", "pointerdown", "pointerup",
                      "pointercancel"]) {
    window.addEventListener(type, trackPointer);
  }
  canvas.addEventListener("contextmenu", (event) => event.preventDefault());
  // No middle-button scrolling or pasting over the picture.
  canvas.addEventListener("mousedown", (event) => event.preventDefault());
  // While the cube is shown a touch is the pointer's alone: no click (which
  // could land on "Start again" once the run ends), no long-press menu, no
  // scrolling or zoom.
  for (const type of ["touchstart", "touchmove"]) {
    document.addEventListener(type, (event) => {
      if (graphics && !(event.target instanceof HTMLButtonElement)) {
        event.preventDefault();
      }
    }, { passive: false });
  }
  window.addEventListener("contextmenu", (event) => {
    if (graphics) event.preventDefault();
  });

  // A tap or a click anywhere on the page answers the prompt as Enter.
  const TAP_KEY = 13;
  document.addEventListener("click", () => {
    // Not the end of a drag that selected text to copy.
    if (graphics || over || !getSelection().isCollapsed) return;
    queueKeys([TAP_KEY]);
  });
  // On a touch screen the page says so while the program waits for a key.
  if (matchMedia("(pointer: coarse)").matches || navigator.maxTouchPoints > 0) {
    body.classList.add("touch");
  }

  // A zoom left from the prompt goes when the cube shows, so that all the
  // picture is on the screen: a viewport that allows none for a moment.
  const viewport = document.querySelector('meta[name="viewport"]');
  const ZOOMABLE = viewport.content;
  function unzoom() {
    const view = window.visualViewport;
    if (!view || view.scale === 1) return;
    viewport.content = `${ZOOMABLE}, maximum-scale=1`;
    requestAnimationFrame(() => requestAnimationFrame(() => {
      viewport.content = ZOOMABLE;
    }));
  }

  // The text screen's type, at most TEXT_PX, scaled down until the whole
  // screen fits the viewport (the hint and "Start again" lie on it). Below
  // READABLE_PX it would be too small to read: the lines holding text are
  // then shown at that size, wrapped at the edge of the viewport.
  const TEXT_PX = 16;
  const READABLE_PX = 12;
  function fitText() {
    if (graphics || problem) return;
    let size = TEXT_PX;
    text.classList.remove("wrapped");
    text.classList.add("columns");
    screen.style.fontSize = `${size}px`;
    // Type does not scale quite evenly (glyph widths round), so measure
    // again after each step.
    for (let step = 0; step < 4; ++step) {
      const box = text.getBoundingClientRect();
      const scale = Math.min(root.clientWidth / box.width,
                             root.clientHeight / box.height);
      if (scale >= 1) break;
      size = Math.floor(size * scale * 100) / 100;
      screen.style.fontSize = `${size}px`;
    }
    if (size < READABLE_PX) {
      text.classList.replace("columns", "wrapped");
      screen.style.fontSize = `${READABLE_PX}px`;
    }
    placeBelowText();
  }
  // The hint and "Start again" on the row after the last line.
  function placeBelowText() {
    if (!text.classList.contains("columns")) return;
    const style = getComputedStyle(text);
    const end = parseFloat(style.paddingTop) +
        lines.length * parseFloat(style.lineHeight);
    screen.style.setProperty("--text-end", `${end}px`);
  }

  // The picture in the largest 4:3 area of the viewport, in device pixels
  // (each drawn by the program), or a whole multiple of 320x240 where that
  // loses at most 1/SNAP_LOSS of the width. It lies at whole device pixels
  // nearest the middle whose CSS offset layout holds exactly (in 64ths of a
  // pixel); elsewhere the browser would paint it between two.
  const SNAP_LOSS = 16;
  let canvasWidth = 0, canvasHeight = 0;
  function fitPicture() {
    if (!graphics) return;
    const ratio = window.devicePixelRatio || 1;
    const roomWidth = Math.floor(root.clientWidth * ratio);
    const roomHeight = Math.floor(window.innerHeight * ratio);
    let width = roomWidth, height = Math.floor(roomWidth * 3 / 4);
    if (roomWidth * 3 >= roomHeight * 4) {
      height = roomHeight;
      width = Math.floor(roomHeight * 4 / 3);
    }
    const times = Math.min(Math.floor(roomWidth / 320),
                           Math.floor(roomHeight / 240));
    if (times >= 1 && 320 * times * SNAP_LOSS >= width * (SNAP_LOSS - 1)) {
      width = 320 * times;
      height = 240 * times;
    }
    const place = (room, size) => {
      const middle = Math.floor((room - size) / 2);
      for (let away = 0; away < 64 * ratio; ++away) {
        for (const at of [middle - away, middle + away]) {
          if (at >= 0 && at + size <= room &&
              Number.isInteger(at * 64 / ratio)) {
            return at / ratio;
          }
        }
      }
      return middle / ratio;
    };
    const style = canvas.style;
    style.width = `${width / ratio}px`;
    style.height = `${height / ratio}px`;
    style.left = `${place(roomWidth, width)}px`;
    style.top = `${place(roomHeight, height)}px`;
    canvasWidth = width;
    canvasHeight = height;
  }
  // One canvas pixel to each device pixel: the size set above, or the
  // browser's count where layout rounds it by one (further off, it is an
  // emulator's count of CSS pixels).
  function sizeCanvas(width, height) {
    if (width === canvas.width && height === canvas.height) return;
    canvas.width = width;
    canvas.height = height;
    wakeProgram();
  }
  const near = (a, b) => Math.abs(a - b) <= 1;
  if (window.ResizeObserver) {
    const observer = new ResizeObserver((entries) => {
      const box = entries[entries.length - 1].devicePixelContentBoxSize?.[0];
      if (box && near(box.inlineSize, canvasWidth) &&
          near(box.blockSize, canvasHeight)) {
        sizeCanvas(box.inlineSize, box.blockSize);
      } else {
        sizeCanvas(canvasWidth, canvasHeight);
      }
    });
    try {
      observer.observe(canvas, { box: "device-pixel-content-box" });
    } catch {
      observer.observe(canvas);  // a browser without device-pixel boxes
    }
  }
  let lines = [""];
  fitText();
  window.addEventListener("resize", () => {
    fitText();
    fitPicture();
  });

  function write(chunk) {
    if (problem) return;
    body.classList.add("written");
    for (const character of chunk) {
      if (character === "\n") {
        lines.push("");
        if (lines.length > TEXT_ROWS) lines.shift();
      } else {
        lines[lines.length - 1] += character;
      }
    }
    text.textContent = lines.join("\n");
    placeBelowText();
  }

  // The program at rest waits for the pointer to do something, or for the
  // picture to be drawn again at a new size.
  function wakeProgram() {
    if (inputWaiter) {
      inputWaiter(true);
      inputWaiter = null;
    }
  }

  return {
    modes: [],  // every video mode set, in order
    picturesDrawn: 0,  // pictures drawn on the canvas
    write,
    setMode(mode) {
      this.modes.push(mode);
      graphics = mode === GRAPHICS_MODE;
      // Presses made at the prompt are over by the time the cube shows.
      pressed = held;
      body.classList.toggle("graphics", graphics);
      if (graphics) {
        unzoom();
        fitPicture();
        sizeCanvas(canvasWidth, canvasHeight);
      }
    },
    // The canvas's size in device pixels, width | height << 16.
    pictureSize() {
      return canvas.width | canvas.height << 16;
    },
    // Draws the part (x, y, w, h) of the width x height picture `rgba`
    // that differs from the canvas.
    showPicture(rgba, width, height, x, y, w, h) {
      if (width !== canvas.width || height !== canvas.height) return;
      const bytes = new Uint8ClampedArray(
          rgba.buffer, rgba.byteOffset, 4 * width * height);
      context.putImageData(new ImageData(bytes, width, height), 0, 0, x, y,
                           w, h);
      ++this.picturesDrawn;
    },
    takeKey() {
      return keys.length ? keys.shift() : -1;
    },
    keyQueued() {
      body.classList.add("waiting");
      return new Promise((resolve) => {
        if (keys.length) resolve();
        else keyWaiter = resolve;
      });
    },
    // Whether the program, at rest, may wait for the pointer's next event
    // instead of computing frames that repeat the picture (tests turn this
    // off to compare).
    rests: true,
    // Resolves to true at the pointer's next event, or at once to false
    // when the program is not to rest.
    inputChanged() {
      if (!this.rests) return Promise.resolve(false);
      return new Promise((resolve) => {
        inputWaiter = resolve;
      });
    },
    // Whether the program waits for the pointer now.
    get resting() {
      return inputWaiter !== null;
    },
    pollMouse() {
      const buttons = pressed;
      pressed = held;
      return pointerX | pointerY << 13 | buttons << 26;
    },
    // Says in words why the program cannot run, in place of its screen.
    fail(reason) {
      if (problem) return;
      problem = true;
      graphics = false;
      body.classList.remove("graphics");
      body.classList.add("written", "failed");
      text.classList.remove("columns");
      text.classList.add("wrapped");
      screen.style.fontSize = `${READABLE_PX}px`;
      text.textContent = `zcube cannot run here: ${reason}`;
    },
    ended() {
      over = true;
      write("\nzcube has ended. Start again to run it once more.\n");
      body.classList.add("ended");
      body.classList.remove("graphics");
      fitText();
      document.getElementById("again").focus();
    },
  };
})();

document.getElementById("again").addEventListener("click", () => {
  location.reload();
});

// What can keep the program from running, said in words.
const HOW_TO_SERVE = "Open the page from the folder that holds zcube.html, " +
    "zcube.js, page.js and page.css, or serve that folder with a web " +
    "server, and reload.";
if (typeof WebAssembly !== "object") {
  zcube.fail("this browser has no WebAssembly, which zcube needs. " +
             "Try a current browser, or turn WebAssembly on.");
}
// A script that does not load (a missing file, a server's error) fires an
// error on its element, which does not bubble: catch it on its way down.
window.addEventListener("error", (event) => {
  const script = event.target;
  if (script instanceof HTMLScriptElement) {
    zcube.fail(`${script.src} did not load. ${HOW_TO_SERVE}`);
  }
}, true);

var Module = {
  onAbort(what) {
    if (typeof WebAssembly !== "object") return;
    // A host whose policy forbids compiling WebAssembly.
    const advice = /Content Security Policy/i.test(String(what)) ?
        "The web server's Content-Security-Policy must allow " +
            "'wasm-unsafe-eval' in script-src." :
        HOW_TO_SERVE;
    zcube.fail(`the program stopped (${what}). ${advice}`);
  },
};
