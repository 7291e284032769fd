// strtod for the web build's programs, in front of the C library's
// (linked with --wrap=strtod: every call comes here, and __real_strtod is
// the library's). The library reads every number through long double,
// which WebAssembly does in software: some ten thousand instructions a
// number, and the JSON reader calls it for each number with a fraction or an
// exponent in a data file.
//
// A number whose digits, read as one whole number, are at most 2^53, with a
// power of ten from -22 to 22, is read here: the whole number and the power
// are both exact doubles, so one multiplication or division rounds once, as
// strtod must (Clinger's fast path). Everything else (more digits, larger powers, hexadecimal,
// infinity, nan, leading space, no number at all) goes to the library.

#include <stdint.h>
#include <stdlib.h>

double __real_strtod(const char* s, char** end);

static const double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

static int IsDigit(char c) { return c >= '0' && c <= '9'; }

double __wrap_strtod(const char* s, char** end) {
    const char* p = s;
    const int negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return __real_strtod(s, end);
    uint64_t mantissa = 0;
    int significant = 0;
    int exponent = 0;
    int anyDigit = 0;
    for (; IsDigit(*p); ++p) {
        anyDigit = 1;
        if (mantissa == 0 && *p == '0') continue;
        if (++significant > 18) return __real_strtod(s, end);
        mantissa = mantissa * 10 + (uint64_t)(*p - '0');
    }
    if (*p == '.') {
        for (++p; IsDigit(*p); ++p) {
            anyDigit = 1;
            --exponent;
            if (mantissa == 0 && *p == '0') continue;
            if (++significant > 18) return __real_strtod(s, end);
            mantissa = mantissa * 10 + (uint64_t)(*p - '0');
        }
    }
    if (!anyDigit) return __real_strtod(s, end);
    // An exponent counts only with a digit: "1e" and "1e+" end before the e.
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        const int negativePower = *q == '-';
        if (*q == '-' || *q == '+') ++q;
        if (IsDigit(*q)) {
            int power = 0;
            for (; IsDigit(*q); ++q) {
                if (power > 1000) return __real_strtod(s, end);
                power = power * 10 + (*q - '0');
            }
            exponent += negativePower ? -power : power;
            p = q;
        }
    }
    if (mantissa > (UINT64_C(1) << 53) || exponent > 22 || exponent < -22) return __real_strtod(s, end);
    double value = (double)mantissa;
    if (exponent > 0) {
        value *= kPowersOfTen[exponent];
    } else if (exponent < 0) {
        value /= kPowersOfTen[-exponent];
    }
    if (end != NULL) *end = (char*)p;
    return negative ? -value : value;
}
