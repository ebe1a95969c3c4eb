/* The platform's fixed-size and real types, as S-function sources use them.
   Every signal and parameter of this platform is a real double. */
#ifndef TMWTYPES_H
#define TMWTYPES_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

typedef double real_T;
typedef double real64_T;
typedef float real32_T;
typedef double time_T;
typedef int int_T;
typedef unsigned int uint_T;
typedef char char_T;
typedef unsigned char uchar_T;
typedef bool boolean_T;
typedef int8_t int8_T;
typedef uint8_t uint8_T;
typedef int16_t int16_T;
typedef uint16_t uint16_T;
typedef int32_t int32_T;
typedef uint32_t uint32_T;
typedef size_t mwSize;
typedef size_t mwIndex;

#endif /* TMWTYPES_H */
