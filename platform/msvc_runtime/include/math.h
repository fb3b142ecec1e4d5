// The C runtime's <math.h> with what the platform's own header adds and Wine's lacks
// for 32-bit targets: the long double functions (long double is double in this ABI)
// and erfcf and nexttowardf. The C++ library's <math.h> names them all in its
// overloads, so they are declared before it, whichever of the two headers comes first
// on the include path; the calls go to the runtime DLL's double (and float) functions.
#pragma once

#ifdef __cplusplus
extern "C" {

#  define ZORV_LONG_DOUBLE_1(name) \
      inline long double __cdecl name##l(long double x) { return __builtin_##name(static_cast<double>(x)); }
#  define ZORV_LONG_DOUBLE_2(name)                                      \
      inline long double __cdecl name##l(long double x, long double y) { \
          return __builtin_##name(static_cast<double>(x), static_cast<double>(y)); \
      }
ZORV_LONG_DOUBLE_1(acos)
ZORV_LONG_DOUBLE_1(acosh)
ZORV_LONG_DOUBLE_1(asin)
ZORV_LONG_DOUBLE_1(asinh)
ZORV_LONG_DOUBLE_1(atan)
ZORV_LONG_DOUBLE_1(atanh)
ZORV_LONG_DOUBLE_1(cbrt)
ZORV_LONG_DOUBLE_1(ceil)
ZORV_LONG_DOUBLE_1(cos)
ZORV_LONG_DOUBLE_1(cosh)
ZORV_LONG_DOUBLE_1(erf)
ZORV_LONG_DOUBLE_1(erfc)
ZORV_LONG_DOUBLE_1(exp)
ZORV_LONG_DOUBLE_1(exp2)
ZORV_LONG_DOUBLE_1(expm1)
ZORV_LONG_DOUBLE_1(fabs)
ZORV_LONG_DOUBLE_1(floor)
ZORV_LONG_DOUBLE_1(lgamma)
ZORV_LONG_DOUBLE_1(log)
ZORV_LONG_DOUBLE_1(log10)
ZORV_LONG_DOUBLE_1(log1p)
ZORV_LONG_DOUBLE_1(log2)
ZORV_LONG_DOUBLE_1(logb)
ZORV_LONG_DOUBLE_1(nearbyint)
ZORV_LONG_DOUBLE_1(sin)
ZORV_LONG_DOUBLE_1(sinh)
ZORV_LONG_DOUBLE_1(sqrt)
ZORV_LONG_DOUBLE_1(tan)
ZORV_LONG_DOUBLE_1(tanh)
ZORV_LONG_DOUBLE_1(tgamma)
ZORV_LONG_DOUBLE_2(atan2)
ZORV_LONG_DOUBLE_2(fdim)
ZORV_LONG_DOUBLE_2(fmax)
ZORV_LONG_DOUBLE_2(fmin)
ZORV_LONG_DOUBLE_2(fmod)
ZORV_LONG_DOUBLE_2(hypot)
ZORV_LONG_DOUBLE_2(nextafter)
ZORV_LONG_DOUBLE_2(nexttoward)
ZORV_LONG_DOUBLE_2(pow)
ZORV_LONG_DOUBLE_2(remainder)
#  undef ZORV_LONG_DOUBLE_1
#  undef ZORV_LONG_DOUBLE_2

inline int __cdecl ilogbl(long double x) { return __builtin_ilogb(static_cast<double>(x)); }
inline long double __cdecl ldexpl(long double x, int exponent) { return __builtin_ldexp(static_cast<double>(x), exponent); }
inline long double __cdecl scalbnl(long double x, int exponent) { return __builtin_scalbn(static_cast<double>(x), exponent); }
inline long double __cdecl scalblnl(long double x, long exponent) {
    return __builtin_scalbln(static_cast<double>(x), exponent);
}
inline long double __cdecl frexpl(long double x, int* exponent) { return __builtin_frexp(static_cast<double>(x), exponent); }
inline long double __cdecl modfl(long double x, long double* whole) {
    double part = 0;
    const double fraction = __builtin_modf(static_cast<double>(x), &part);
    *whole = part;
    return fraction;
}
inline long double __cdecl remquol(long double x, long double y, int* quotient) {
    return __builtin_remquo(static_cast<double>(x), static_cast<double>(y), quotient);
}
inline float __cdecl erfcf(float x) { return static_cast<float>(__builtin_erfc(static_cast<double>(x))); }
inline float __cdecl nexttowardf(float x, long double toward) { return __builtin_nexttowardf(x, toward); }

}  // extern "C"
#endif

#include_next <math.h>
