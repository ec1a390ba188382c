/*
 * Holds the single counter that every ScriptCallScope raises and lowers.
 */
#include "objects/desktop/script_call_scope.h"

int& ReentrancyCount()
{
    static int count = 0;
    return count;
}
