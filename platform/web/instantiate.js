// Put before the runtime in zcube.js: the WebAssembly is compiled from the
// bytes embedded in this file (`zcube_wasm`, a character a byte, written
// there by embed_wasm.py). Left to itself the runtime would fetch them as
// a data: address, which a host's Content-Security-Policy of its own files
// only refuses, leaving errors in the console.
Module["instantiateWasm"] = (imports, receive) => {
  const bytes = Uint8Array.from(zcube_wasm, (c) => c.charCodeAt(0));
  WebAssembly.instantiate(bytes, imports)
      .then((result) => receive(result.instance, result.module), abort);
  return {};
};
