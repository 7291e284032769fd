// Run before the program's WebAssembly is compiled. A program under node
// here runs once and briefly (a test, a scripted road): V8's optimising
// compiler would spend more processor time compiling its hot functions in
// the background (about twice the whole run) than the optimised code saves.
// Its functions are compiled by the baseline compiler only, as they are
// first called.
require('v8').setFlagsFromString('--liftoff-only');
