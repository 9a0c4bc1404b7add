// Numbers of the desktop program's Windows resources: the dialogs, their controls and the icon.
// Shared by the resource script and the dialog code (app/windows).
#pragma once

// The test-selection dialog.
#define IDD_SONDRIK_DIALOG 102
// The progress window of a run: ours, numbered above the two layouts the program inherited (102
// and the report window's 132, which the Windows build leaves out: the report opens in the browser).
#define IDD_PROGRESS 140

#define IDI_SONDRIK 1

// Test-selection dialog.
#define IDC_RUN_TESTS 1001
#define IDC_EXIT 1002
#define IDC_NETWORK_SETTINGS 1003
#define IDC_HUB 1004
#define IDC_FIREWALL 1005
#define IDC_SCAN_APPLICATIONS 1006
#define IDC_SELECT_ALL 1009
#define IDC_SELECT_NONE 1010

// Progress window; its Cancel button is IDCANCEL, so that Esc presses it.
#define IDC_PROGRESS_TEST 1020
#define IDC_PROGRESS_WAIT 1021
#define IDC_PROGRESS_BAR 1022

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
