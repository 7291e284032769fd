// Run before the program's WebAssembly is compiled. A program under node
// here runs once and briefly (a test, a scripted road): V8's optimising
// compiler would spend more processor time compiling its hot functions in
// the background (about twice the whole run) than the optimised code saves.
// Its functions are compiled by the baseline compiler only, as they are
// first called. The same holds for the JavaScript around it (this glue, the
// file calls): optimising its hot functions costs more than it saves in a
// run this short (measured on the whole road: 7% of its processor time
// more), so it stays with the interpreter and the baseline compiler.
//
// Each function's body is checked when it is first compiled rather than all
// of them when the module is: about half of the module's functions never run
// in such a run (the whole road: 7 ms less to compile the module, 2-4% of its
// processor time). A damaged body still fails, as a compile error at its
// first call.
require('v8').setFlagsFromString('--liftoff-only');
require('v8').setFlagsFromString('--no-opt');
require('v8').setFlagsFromString('--wasm-lazy-validation');

// Emscripten's file system makes its random device at start, and touching
// node's global crypto loads the whole of Web Crypto (a few milliseconds of
// every start). The device takes node's random bytes when it is first read.
var crypto = {
  getRandomValues: function(array) {
    return require('crypto').randomFillSync(array);
  }
};
