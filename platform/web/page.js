"use strict";
// The page's half of the emulated PC: the text screen, the keyboard, the
// canvas and the mouse. zcube.js calls these through `zcube`.
const zcube = (() => {
  const TEXT_ROWS = 25;
  const GRAPHICS_MODE = 0x13;
  const text = document.getElementById("text");
  const canvas = document.getElementById("picture");
  const context = canvas.getContext("2d", { alpha: false });
  const picture = context.createImageData(320, 200);
  // The picture last drawn, a pixel a word.
  const drawnWords = new Uint32Array(picture.data.buffer);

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

  window.addEventListener("keydown", (event) => {
    // Keys typed while the cube is shown are not read; leave them to the
    // browser.
    if (graphics || over) return;
    const codes = keyCodes(event);
    if (!codes) return;
    event.preventDefault();
    queueKeys(codes);
  });

  // Pointer place in driver units (0..638 even, 0..199) and buttons (bit 0
  // left, 1 right, 2 middle: the DOM's order). A press between two polls
  // still counts at the next one.
  let mouseX = 0, mouseY = 0, held = 0, pressed = 0;
  function movePointer(event) {
    const box = canvas.getBoundingClientRect();
    if (box.width > 0 && box.height > 0) {
      const column = Math.floor((event.clientX - box.left) * 320 / box.width);
      const row = Math.floor((event.clientY - box.top) * 200 / box.height);
      mouseX = 2 * Math.min(Math.max(column, 0), 319);
      mouseY = Math.min(Math.max(row, 0), 199);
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
    if (event.pointerType === "touch" || event.pointerType === "pen") {
      trackTouch(event);
    } else {
      movePointer(event);
      held = event.buttons & 7;
      pressed |= held;
    }
    if (inputWaiter) {
      inputWaiter(true);
      inputWaiter = null;
    }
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
      if (graphics) event.preventDefault();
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
    document.body.classList.add("touch");
  }

  // The text screen's type, at most TEXT_PX, scaled down until the whole
  // screen (and "Start again" below it, once shown) fits the viewport. Below
  // READABLE_PX it would be too small to read: the lines holding text are
  // then shown at that size, wrapped at the edge of the viewport.
  const TEXT_PX = 16;
  const READABLE_PX = 12;
  function fitText() {
    if (graphics || problem) return;
    const again = document.getElementById("again");
    const room = document.documentElement;
    // What is shown below the screen: the hint or "Start again".
    const under = (element) => element.offsetHeight &&
        element.offsetHeight + parseFloat(getComputedStyle(element).marginTop);
    const below = under(over ? again : document.getElementById("hint"));
    let size = TEXT_PX;
    text.classList.remove("wrapped");
    text.style.fontSize = "";
    // Type does not scale quite evenly (glyph widths round), so measure
    // again after each step.
    for (let step = 0; step < 4; ++step) {
      const box = text.getBoundingClientRect();
      const scale = Math.min(room.clientWidth / box.width,
                             (room.clientHeight - below) / box.height);
      if (scale >= 1) break;
      size = Math.floor(size * scale * 100) / 100;
      text.style.fontSize = `${size}px`;
    }
    if (size < READABLE_PX) {
      text.classList.add("wrapped");
      text.style.fontSize = `${READABLE_PX}px`;
    }
  }
  fitText();
  window.addEventListener("resize", fitText);

  let lines = [""];
  function write(chunk) {
    if (problem) return;
    for (const character of chunk) {
      if (character === "\n") {
        lines.push("");
        if (lines.length > TEXT_ROWS) lines.shift();
      } else {
        lines[lines.length - 1] += character;
      }
    }
    text.textContent = lines.join("\n");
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
      document.body.classList.toggle("graphics", graphics);
    },
    // The program shows a picture every refresh; the canvas is drawn only
    // when it differs from the one drawn last, so a cube at rest costs the
    // browser a comparison and no drawing.
    showPicture(rgba) {
      const words =
          new Uint32Array(rgba.buffer, rgba.byteOffset, rgba.length >> 2);
      if (this.picturesDrawn > 0) {
        let same = true;
        for (let i = 0; i < words.length; ++i) {
          if (words[i] !== drawnWords[i]) {
            same = false;
            break;
          }
        }
        if (same) return;
      }
      picture.data.set(rgba);
      context.putImageData(picture, 0, 0);
      ++this.picturesDrawn;
    },
    takeKey() {
      return keys.length ? keys.shift() : -1;
    },
    keyQueued() {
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
      return mouseX | mouseY << 10 | buttons << 20;
    },
    // Says in words why the program cannot run, in place of its screen.
    fail(reason) {
      if (problem) return;
      problem = true;
      graphics = false;
      document.body.classList.remove("graphics");
      text.classList.add("wrapped");
      text.textContent = `zcube cannot run here: ${reason}`;
    },
    ended() {
      over = true;
      write("\nzcube has ended. Start again to run it once more.\n");
      document.body.classList.add("ended");
      document.body.classList.remove("graphics");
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
