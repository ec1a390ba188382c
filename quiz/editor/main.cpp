// VELTCreator: the editor of the map quiz's place lists.
#include <windows.h>
#include <ole2.h>

#include "quiz/editor/rgl_form.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  OleInitialize(nullptr);
  forms::set_app_title(L"VELTCreator");
  int code;
  {
    RglForm form;
    form.load();
    code = forms::run();
  }
  OleUninitialize();
  return code;
}
