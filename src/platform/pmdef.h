// Base types shared by every part of the platform layer and the viewer.
// Fixed-width where records are stored or exchanged (ULONG is 32 bits even
// on a 64-bit machine); handles are pointer-sized.
#pragma once

#include <cstddef>
#include <cstdint>

using BOOL = std::uint32_t;
using BYTE = std::uint8_t;
using CHAR = char;
using UCHAR = unsigned char;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using ULONGLONG = std::uint64_t;  // byte offsets, sizes and row numbers
using FIXED = std::int32_t;       // 16.16 fixed point
using APIRET = ULONG;

using PVOID = void*;
using PSZ = char*;
using PCSZ = const char*;
using PCH = char*;
using PBYTE = BYTE*;
using PUSHORT = USHORT*;
using PULONG = ULONG*;
using PLONG = LONG*;
using PBOOL = BOOL*;

#ifndef TRUE
// BOOL is a 32-bit integer, so a nonzero value other than 1 passes an if but does not equal TRUE;
// test the value rather than comparing it.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define EXPENTRY
#define APIENTRY

// The code page of UTF-8 text.
#define CP_UTF8 1208

using LHANDLE = std::uintptr_t;
using HWND = LHANDLE;
using HAB = LHANDLE;
using HMQ = LHANDLE;
using HPS = LHANDLE;
using HDC = LHANDLE;
using HPOINTER = LHANDLE;
using HACCEL = LHANDLE;
using HMODULE = LHANDLE;
using HINI = LHANDLE;
using HMTX = LHANDLE;
using HEV = LHANDLE;
using HFILE = LHANDLE;
using TID = ULONG;
using PID = ULONG;

// Handles are integers here, so this is an integer zero and not a null pointer; the handle types
// are all one type, and the compiler will not catch one passed for another.
#define NULLHANDLE ((LHANDLE)0)

// Message parameters and results carry pointers, so they are pointer-sized.
using MPARAM = void*;
using MRESULT = void*;
using PFNWP = MRESULT (*)(HWND, ULONG, MPARAM, MPARAM);

#define MPVOID         ((MPARAM)0)
#define MPFROMP(p)     ((MPARAM)(void*)(p))
#define MPFROMHWND(h)  ((MPARAM)(std::uintptr_t)(h))
// The ULONG cast comes before the widening, so -1 travels as 0xFFFFFFFF and is not sign-extended
// to 64 bits.
#define MPFROMLONG(l)  ((MPARAM)(std::uintptr_t)(ULONG)(l))
#define MPFROMSHORT(s) ((MPARAM)(std::uintptr_t)(USHORT)(s))
// s1 takes the low half and s2 the high half. The USHORT casts keep a negative s1 out of the high
// half: (-1, 2) gives 0x0002FFFF.
#define MPFROM2SHORT(s1, s2) \
    ((MPARAM)(std::uintptr_t)(((ULONG)(USHORT)(s1)) | (((ULONG)(USHORT)(s2)) << 16)))
// Read back with SHORT1FROMMP for s, CHAR3FROMMP for c1 and CHAR4FROMMP for c2.
#define MPFROMSH2CH(s, c1, c2)                                                      \
    ((MPARAM)(std::uintptr_t)(((ULONG)(USHORT)(s)) | (((ULONG)(UCHAR)(c1)) << 16) | \
                              (((ULONG)(UCHAR)(c2)) << 24)))

#define PVOIDFROMMP(mp)  ((void*)(mp))
#define HWNDFROMMP(mp)   ((HWND)(std::uintptr_t)(mp))
// Keeps the low 32 bits only and is unsigned; a pointer must come back through PVOIDFROMMP.
#define LONGFROMMP(mp)   ((ULONG)(std::uintptr_t)(mp))
// Unsigned: a packed -5 reads as 65531 until it is cast to SHORT.
#define SHORT1FROMMP(mp) ((USHORT)(std::uintptr_t)(mp))
#define SHORT2FROMMP(mp) ((USHORT)(((std::uintptr_t)(mp)) >> 16))
#define CHAR1FROMMP(mp)  ((UCHAR)(std::uintptr_t)(mp))
#define CHAR3FROMMP(mp)  ((UCHAR)(((std::uintptr_t)(mp)) >> 16))
#define CHAR4FROMMP(mp)  ((UCHAR)(((std::uintptr_t)(mp)) >> 24))

#define MRFROMP(p)           ((MRESULT)(void*)(p))
#define MRFROMLONG(l)        ((MRESULT)(std::uintptr_t)(ULONG)(l))
#define MRFROMSHORT(s)       ((MRESULT)(std::uintptr_t)(USHORT)(s))
#define MRFROM2SHORT(s1, s2) ((MRESULT)MPFROM2SHORT(s1, s2))
#define LONGFROMMR(mr)       ((ULONG)(std::uintptr_t)(mr))
#define SHORT1FROMMR(mr)     ((USHORT)(std::uintptr_t)(mr))
#define SHORT2FROMMR(mr)     ((USHORT)(((std::uintptr_t)(mr)) >> 16))
#define PVOIDFROMMR(mr)      ((void*)(mr))

// fractpart counts 65536ths and is added upwards, also below zero: (10, 0x8000) is 10.5, while
// (-1, 0x8000) is -0.5.
#define MAKEFIXED(intpart, fractpart) \
    ((FIXED)(((ULONG)(USHORT)(intpart) << 16) | (USHORT)(fractpart)))

struct POINTL {
    LONG x;
    LONG y;
};
// The bottom edge precedes the top, which matters to brace initialisers: left, bottom, right, top.
struct RECTL {
    LONG xLeft;
    LONG yBottom;
    LONG xRight;
    LONG yTop;
};
struct SIZEL {
    LONG cx;
    LONG cy;
};
// Unlike SIZEL, the members are 16.16, so 65536 stands for 1.
struct SIZEF {
    FIXED cx;
    FIXED cy;
};
using PPOINTL = POINTL*;
using PRECTL = RECTL*;
using PSIZEL = SIZEL*;
using PSIZEF = SIZEF*;

// This platform's longest path including the terminator.
#define CCHMAXPATH 4096
