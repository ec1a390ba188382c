// Registry failures leave the system's text for their error code in the
// interpreter's message buffer; scripts only see the failure result.
#pragma once

#include "engine/vm/vm.h"

void registry_report_error(ScriptVM* vm, long code);
