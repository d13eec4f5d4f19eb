// Put before the runtime in zcube.js: the WebAssembly is compiled from the
// bytes embedded in this file. Left to itself the runtime first fetches
// them as a data: address, which a host's Content-Security-Policy of its
// own files only refuses, leaving errors in the console.
Module["instantiateWasm"] = (imports, receive) => {
  WebAssembly.instantiate(tryParseAsDataURI(wasmBinaryFile), imports)
      .then((result) => receive(result.instance, result.module), abort);
  return {};
};
