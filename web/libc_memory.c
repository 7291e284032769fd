// The C library's copying, filling and comparing of bytes, for the web
// build's programs. They take the place of emscripten's own (which the
// linker then leaves out): those copy and compare four bytes or one at a
// time in loops, which the baseline compiler that runs the program's
// WebAssembly turns into slow code, and the C++ library's strings call them
// for every copy and comparison.
//
// Compiled with bulk memory (-mbulk-memory): a copy or a fill is one
// memory.copy or memory.fill, done by the engine at native speed. A
// comparison reads eight bytes at a time.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#if !defined(__wasm_bulk_memory__)
#error "libc_memory.c is compiled with -mbulk-memory"
#endif

void* memcpy(void* restrict dest, const void* restrict src, size_t n) {
    return __builtin_memcpy(dest, src, n);
}

void* memmove(void* dest, const void* src, size_t n) {
    return __builtin_memmove(dest, src, n);
}

void* memset(void* dest, int c, size_t n) {
    return __builtin_memset(dest, c, n);
}

static uint64_t Load8(const unsigned char* p) {
    uint64_t v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

int memcmp(const void* left, const void* right, size_t n) {
    const unsigned char* l = left;
    const unsigned char* r = right;
    for (; n >= 8; l += 8, r += 8, n -= 8) {
        const uint64_t a = Load8(l);
        const uint64_t b = Load8(r);
        if (a != b) {
            // WebAssembly is little-endian: the lowest differing bit lies in
            // the first differing byte.
            const int shift = __builtin_ctzll(a ^ b) & ~7;
            return (int)((a >> shift) & 0xff) - (int)((b >> shift) & 0xff);
        }
    }
    for (; n > 0; ++l, ++r, --n) {
        if (*l != *r) return *l - *r;
    }
    return 0;
}
