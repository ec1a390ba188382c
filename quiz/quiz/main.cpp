// Velt2: the world-map quiz.
#include <windows.h>
#include <ole2.h>

#include "quiz/quiz/velt_form.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  OleInitialize(nullptr);
  forms::set_app_title(L"Velt2");
  // Outlives the inner block, whose end destroys the form before OleUninitialize runs.
  int code;
  {
    VeltForm form;
    form.load();
    code = forms::run();
  }
  OleUninitialize();
  return code;
}
