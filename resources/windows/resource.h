// Numbers of the desktop program's Windows resources: the dialogs, their controls and the icon.
// Shared by the resource script and the dialog code (app/windows).
#pragma once

// The test-selection dialog.
#define IDD_SONDRIK_DIALOG 102
// The report window, which hosts the web browser control.
#define IDD_REPORT_DIALOG 132
// The progress window of a run: ours, numbered above the two layouts the program inherited.
#define IDD_PROGRESS 140
// The live watch of the network, a window of its own.
#define IDD_WATCH 141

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

// Report window: the place of the web browser control; its Close button is IDOK.
#define IDC_REPORT_BROWSER 1013

// Progress window; its Cancel button is IDCANCEL, so that Esc presses it.
#define IDC_PROGRESS_TEST 1020
#define IDC_PROGRESS_WAIT 1021
#define IDC_PROGRESS_BAR 1022

// Live watch window; Esc and the close box are IDCANCEL.
#define IDC_WATCH_TOTALS 1030
#define IDC_WATCH_FILTER_LABEL 1031
#define IDC_WATCH_FILTER 1032
#define IDC_WATCH_SOURCES 1033
#define IDC_WATCH_ITEMS_LABEL 1034
#define IDC_WATCH_ITEMS 1035
#define IDC_WATCH_EVENTS_LABEL 1036
#define IDC_WATCH_EVENTS 1037
#define IDC_WATCH_REQUEST 1038
#define IDC_WATCH_SAVE 1039

// The test-selection dialog's system menu: "Watch the Network...". A system command's low four
// bits are the system's own, so the number is a multiple of 16 below the system's range (0xF000).
#define IDM_WATCH_NETWORK 0x0110

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
