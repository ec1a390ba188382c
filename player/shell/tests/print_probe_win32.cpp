// A module that shows the print dialog the way the control does, through
// its import of PrintDlgA.
#include <windows.h>
#include <commdlg.h>

extern "C" __declspec(dllexport) BOOL ProbePrintDialog(PRINTDLGA* dialog) { return PrintDlgA(dialog); }
