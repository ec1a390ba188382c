// The main frame's ExternalInterface events: the movie's requests answered
// through the bridge, and the bridge's calls into the main movie.
#include <windows.h>
#include <oleauto.h>

#include "engine/vm/script_interp.h"
#include "external_call.h"
#include "flash_control_interface.h"
#include "main_frame.h"
#include "movie_functions.h"
#include "shell_services.h"

namespace {

// The returned pointer carries the reference that QueryInterface added, so each caller must
// Release it; null means the frame has no control or the control lacks this interface.
IShockwaveFlash* MainControl(CMainFrame& frame)
{
    IDispatch* dispatch = frame.GetFlashDispatch();
    IShockwaveFlash* flash = nullptr;
    if (!dispatch || FAILED(dispatch->QueryInterface(flash::kInterfaceId, reinterpret_cast<void**>(&flash))))
        return nullptr;
    return flash;
}

}  // namespace

bool SendToMainMovie(const std::u16string& request, std::u16string* reply)
{
    CMainFrame* frame = CMainFrame::Instance();
    // Both conditions are tested before anything is allocated, so this early exit has nothing to
    // free.
    if (!frame || !CMainFrame::IsExternalInterfaceCapable()) return false;
    IShockwaveFlash* flash = MainControl(*frame);
    if (!flash) return false;
    BSTR text = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(request.data()), UINT(request.size()));
    BSTR answer = nullptr;
    // Evaluated left to right: the control is called only when the request string was allocated,
    // and a call that succeeds but leaves answer null still counts as unanswered.
    bool answered = text && FlashCallFunction(flash, text, &answer) && answer;
    if (answered) reply->assign(reinterpret_cast<const char16_t*>(answer), SysStringLen(answer));
    // SysFreeString accepts null, so the answered and failed paths share this cleanup.
    SysFreeString(answer);
    SysFreeString(text);
    flash->Release();
    return answered;
}

bool DefineFlashFunction(ScriptVM* vm, const char* name)
{
    return DefineMovieFunction(vm, name, SendToMainMovie);
}

std::optional<std::wstring> CMainFrame::HandleExternalCall(const wchar_t* request)
{
    ScriptInterp* interp = scripts_.EnsureInterp();
    if (!interp) return std::nullopt;
    ExternalCallHost host;
    host.run_command = [this](const char* command, const char* argument) { OnFsCommand(command, argument); };
    host.send_to_movie = SendToMainMovie;
    // A null request becomes empty text; the cast works because wchar_t is 16 bits wide on
    // Windows, like char16_t.
    std::u16string text = request ? reinterpret_cast<const char16_t*>(request) : u"";
    std::optional<std::u16string> reply = HandleExternalRequest(interp, text, host);
    if (!reply) return std::nullopt;
    return std::wstring(reply->begin(), reply->end());
}

void OnFlashCall(CMainFrame& frame, BSTR request)
{
    std::optional<std::wstring> reply;
    {
        // Counted as a running script call: a close asked for meanwhile
        // must not destroy the interpreter under it.
        ScriptCallScope running;
        reply = frame.HandleExternalCall(request);
    }
    // Looked up only after the request has run, so the reply goes to the control the frame has by
    // then, or nowhere if it has none.
    IShockwaveFlash* flash = MainControl(frame);
    if (!flash) return;
    // Both outcomes yield a temporary string, which the reference keeps alive to the end of the
    // function.
    const std::wstring& text = reply ? *reply : std::wstring(L"<undefined/>");
    BSTR answer = SysAllocStringLen(text.data(), UINT(text.size()));
    if (answer) FlashSetReturnValue(flash, answer);
    SysFreeString(answer);
    flash->Release();
}
