#include "objects/media/socket/script_socket_win32.h"

#include "engine/vm/vm.h"

CScriptSocket::CScriptSocket(ScriptVM* vm) : self(value_null()), vm_(vm) {}

void CScriptSocket::Fire(Handler which, int error)
{
    // The handler may replace itself or drop the last reference to the
    // object while it runs: the call holds both.
    ScriptValue receiver = self;
    CallScriptHandler(vm_, handlers[which].Get(), [&](HandlerCall& call) {
        call.self = receiver;
        call.Add(value_int(error));
    });
}
