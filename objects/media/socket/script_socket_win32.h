// The native socket behind a Socket object: an asynchronous socket of our
// class library whose notifications call the object's script handlers.
#pragma once

#include "engine/vm/value.h"
#include "objects/desktop/script_handler.h"
#include "platform/classlib/async_socket.h"

class CScriptSocket : public classlib::AsyncSocket {
public:
    // The handler cells, in this order.
    enum Handler { kOnAccept, kOnClose, kOnConnect, kOnSend, kOnReceive, kOnOOBData, kHandlerCount };

    explicit CScriptSocket(ScriptVM* vm);

    // Held while the socket (and so its Socket object) lives.
    HandlerCell handlers[kHandlerCount];
    // The Socket object that wraps this socket (null until it is wrapped):
    // `this` of the handlers. Not a reference the collector sees: the
    // object owns the socket, not the other way round.
    ScriptValue self;

protected:
    void OnReceive(int error) override { Fire(kOnReceive, error); }
    void OnSend(int error) override { Fire(kOnSend, error); }
    void OnOutOfBandData(int error) override { Fire(kOnOOBData, error); }
    void OnAccept(int error) override { Fire(kOnAccept, error); }
    void OnConnect(int error) override { Fire(kOnConnect, error); }
    void OnClose(int error) override { Fire(kOnClose, error); }

private:
    // Calls the handler, if one is set, with the event's error code.
    void Fire(Handler which, int error);

    ScriptVM* vm_;
};
