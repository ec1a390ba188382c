#include "objects/media/socket/script_socket_win32.h"

#include "callback_guard.h"
#include "engine/vm/calls.h"
#include "engine/vm/vm.h"

CScriptSocket::CScriptSocket(ScriptVM* vm) : self(value_null()), vm_(vm)
{
    for (ScriptValue& handler : handlers) handler = value_undefined();
}

void CScriptSocket::Fire(Handler which, int error)
{
    ScriptValue handler = handlers[which];
    if (handler.tag != TagFunction) return;
    ScriptValue receiver = self;
    ScriptValue args[2] = {value_int(1), value_int(error)};
    // Runtime errors stay in the call; what still escapes (nesting too
    // deep, no memory for the roots) ends this notification only.
    classlib::GuardCallback("CScriptSocket::Fire", [&] {
        // The handler may replace itself or drop the last reference to the
        // object while it runs.
        TemporaryRoots roots(vm_);
        roots.add(&handler);
        roots.add(&receiver);
        vm_call_value(vm_, &receiver, handler, 2, args);
    });
}
