// COM pointers that cross into scripts as integers.
//
// An integer a script passes as a COM pointer may name anything: before it
// is called through, the memory must look like a COM object (the object,
// its vtable and the vtable's first three slots readable, those slots code
// of a loaded image) and the object must answer QueryInterface for the
// interface wanted. GCC for mingw has no __try, so the memory checks come
// before the first call.
//
// An IEnumVARIANT the conversion hands out as an integer carries one
// reference for whoever takes it (the Enumerator); the integers handed out
// are remembered, and the references nobody took are released when the
// outermost HandOffScope ends.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <cstdint>

// The interface `iid` of the object at `address` (one reference added), or
// null when the memory there is no COM object or it has no such interface.
IUnknown* ComInterfaceFromAddress(uint32_t address, REFIID iid);

// Remembers an enumerator handed out as an integer, with its reference.
int64_t HandOutEnumerator(IEnumVARIANT* enumerator);
// Takes a handed-out enumerator back by its integer (with its reference);
// null for any other integer.
IEnumVARIANT* TakeHandedOutEnumerator(int64_t integer);
// Releases every enumerator handed out and not taken.
void ReleaseUntakenEnumerators();

// Script-facing COM work: when the outermost scope ends, the enumerators
// handed out inside it and not taken are released.
class HandOffScope {
public:
    HandOffScope();
    ~HandOffScope();
    HandOffScope(const HandOffScope&) = delete;
    HandOffScope& operator=(const HandOffScope&) = delete;
};
