// Array sort: a stable merge sort of the present elements, renumbered from 0.
#pragma once

#include "engine/vm/value.h"

// Sorts the array's elements; `comparator` is used when it is a function or
// a host object, else elements compare by their string forms with undefined
// last. The elements are sorted as a rooted copy, so a comparator that
// changes or shrinks the array cannot make the sort touch freed cells; the
// sorted values are written back into as many elements as the array then
// has.
void array_sort(ScriptVM* vm, const ScriptValue& array, const ScriptValue& comparator);
