// Numbers of the dialogs, controls and strings of the resource table.
#pragma once

namespace gw::ui {

// Dialogs.
inline constexpr int IDD_MAIN = 129;
inline constexpr int IDD_CERTIFICATE_PAGE = 130;
inline constexpr int IDD_GATEWAY_PAGE = 131;
inline constexpr int IDD_WORKING = 132;

// Commands every dialog knows: OK (also the main window's Close) and cancel (Esc, the
// close box; also the Working dialog's Close).
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Main window.
inline constexpr int IDC_TABS = 1000;
inline constexpr int IDC_CLOSE = IDOK;

// Certificate request page.
inline constexpr int IDC_SEND = 1002;
inline constexpr int IDC_USER = 1008;
inline constexpr int IDC_PASSWORD = 1009;
inline constexpr int IDC_GATEWAY = 1013;
inline constexpr int IDC_CERTIFICATE_NOTE = 1014;
inline constexpr int IDC_TEST = 1015;

// Gateway information page.
inline constexpr int IDC_PROXY_ADDRESS = 1006;
inline constexpr int IDC_PROXY_PORT = 1007;
inline constexpr int IDC_PROXY_PASSWORD = 1010;
inline constexpr int IDC_PROXY_USER = 1011;
inline constexpr int IDC_UPDATE = 1012;
inline constexpr int IDC_ROUTE_DYNAMIC = 1016;
inline constexpr int IDC_ROUTE_DIRECT = 1017;
inline constexpr int IDC_ROUTE_GATEWAY = 1018;
inline constexpr int IDC_GATEWAY_ADDRESS = 1021;
inline constexpr int IDC_GATEWAY_NAME = 1024;

// Working dialog.
inline constexpr int IDC_WORKING_LABEL = 1022;
inline constexpr int IDC_WORKING_TEXT = 1019;
inline constexpr int IDC_WORKING_CLOSE = IDCANCEL;

// Strings.
inline constexpr int IDS_TAB_CERTIFICATE = 104;
inline constexpr int IDS_TAB_GATEWAY = 105;
inline constexpr int IDS_CERTIFICATE_PRESENT = 106;
inline constexpr int IDS_CERTIFICATE_ABSENT = 107;
inline constexpr int IDS_SUCCESS = 108;
inline constexpr int IDS_FAILURE = 109;
inline constexpr int IDS_CAPTION = 110;
inline constexpr int IDS_CERTIFICATE_RECEIVED = 111;
inline constexpr int IDS_CREDENTIALS_REFUSED = 112;
inline constexpr int IDS_CERTIFICATE_FAILED = 113;
inline constexpr int IDS_QUIT_UNSAVED = 114;
inline constexpr int IDS_STOP_WAITING = 115;

// Edit notification: the text changed. Clicks of buttons come with code 0.
inline constexpr int EN_CHANGE = 0x0300;
inline constexpr int BN_CLICKED = 0;

}  // namespace gw::ui
