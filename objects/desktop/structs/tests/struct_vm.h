// An interpreter with the core library, StringStream and the Struct classes
// for the structure tests.
#pragma once

#include "engine/corelib/tests/script_runner.h"
#include "objects/desktop/streams/string_stream.h"
#include "objects/desktop/structs/struct_class.h"

class StructVm : public ScriptRunner {
public:
    StructVm() : ScriptRunner({StringStream_Register, Struct_Register}) {}
};
