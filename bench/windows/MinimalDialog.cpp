// The baseline of the Windows desktop program's launch: the selection dialog's own resource (the same
// template, manifest and icon), shown modally by a dialog procedure that does nothing but end it on
// Exit or Esc, and built like the program.
#include "resource.h"

#include <windows.h>

namespace {

INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_COMMAND && (LOWORD(wParam) == IDC_EXIT || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, 0);
        return TRUE;
    }
    return FALSE;
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_SONDRIK_DIALOG), nullptr, dialogProc, 0);
    return 0;
}
