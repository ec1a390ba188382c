// A small library with exact signatures for the native-call tests under
// Wine: every convention, width, out-parameter and structure form.
#include <cstdarg>
#include <cstdint>
#include <cstring>

#define EXPORT extern "C" __declspec(dllexport)

struct Point {
    int32_t x, y;
};
struct Triple {
    int32_t a, b, c;
};
struct Named {
    int32_t n;
    const char* name;
};
struct Node {
    int32_t value;
    Node* next;
};

EXPORT int32_t __stdcall add_std(int32_t a, int32_t b) { return a + b; }
EXPORT int32_t __cdecl add_cdecl(int32_t a, int32_t b) { return a + b; }
EXPORT int32_t __cdecl sum_cdecl(int32_t n, ...)
{
    va_list list;
    va_start(list, n);
    int32_t sum = 0;
    for (int32_t i = 0; i < n; ++i) sum += va_arg(list, int32_t);
    va_end(list);
    return sum;
}
EXPORT int64_t __stdcall mul64(int64_t a, int32_t b) { return a * b; }
EXPORT double __stdcall scale(double v, float f) { return v * f; }
EXPORT float __cdecl halve(float v) { return v / 2; }
EXPORT int16_t __stdcall neg_short(void) { return -2; }
EXPORT uint8_t __stdcall byte_of(uint8_t c) { return (uint8_t)(c + 1); }

EXPORT int32_t __stdcall twice_int(int32_t* p)
{
    int32_t old = *p;
    *p = old * 2 + 1;
    return old;
}
EXPORT void __stdcall twice_double(double* p) { *p *= 2; }
EXPORT int32_t __stdcall upper(char* s)
{
    int32_t n = 0;
    for (; s[n]; ++n)
        if (s[n] >= 'a' && s[n] <= 'z') s[n] = (char)(s[n] - 32);
    return n;
}
EXPORT int32_t __stdcall wide_len(const wchar_t* s) { return s ? (int32_t)wcslen(s) : -1; }

EXPORT int32_t __stdcall move_point(Point* p, int32_t dx)
{
    p->x += dx;
    p->y -= dx;
    return p->x + p->y;
}
EXPORT int32_t __stdcall point_code(Point p) { return p.x * 100 + p.y; }
EXPORT Point __stdcall make_point(int32_t x, int32_t y) { return Point{x, y}; }
EXPORT Triple __stdcall make_triple(int32_t a) { return Triple{a, a + 1, a + 2}; }
EXPORT Triple __cdecl make_triple_cdecl(int32_t a) { return Triple{a, a * 2, a * 3}; }
EXPORT int32_t __stdcall named_len(Named* p)
{
    p->n *= 2;
    return p->name ? (int32_t)std::strlen(p->name) : -1;
}
EXPORT int32_t __stdcall list_sum(const Node* node)
{
    int32_t sum = 0;
    for (int guard = 0; node && guard < 100; node = node->next, ++guard) sum += node->value;
    return sum;
}
EXPORT const char* __stdcall greeting(void) { return "hello from native"; }
EXPORT const wchar_t* __stdcall wide_greeting(void) { return L"wide hello"; }

// Fastcall: the first two 32-bit integers or pointers in ECX and EDX, the
// rest on the stack. (GCC stops filling the registers at the first wider
// argument where the system's convention skips it, so the integers come
// first here, where both agree.)
EXPORT int32_t __fastcall mix_fast(int32_t a, const char* s, double d, int64_t big, int32_t c)
{
    return (int32_t)(d * 1000) + a * 100 + (int32_t)(big >> 32) * 10 + (s ? (int32_t)std::strlen(s) : 0) * 7 + c;
}

// 16 KB of argument words: two 8 KB structures by value.
struct Block {
    int32_t v[2048];
};
EXPORT int32_t __stdcall block_code(Block a, Block b) { return a.v[0] + a.v[2047] * 10 + b.v[0] * 100 + b.v[2047] * 1000; }
