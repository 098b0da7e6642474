// The dialogs of the program laid out once; each language fills in its texts. A table is
// made in the module that carries it (the program, or a satellite library).
#pragma once

#include "ui/resource_ids.h"
#include "ui/resource_table.h"

namespace gw::ui {

// Every text of the dialogs and the string table of one language (UTF-8).
struct ResourceTexts {
  // The language as the toolkit's translations are named ("de"); empty for English.
  const char* toolkitLanguage;
  // Dialog 129, the main window.
  const char* mainCaption;
  // Labels both the main window's Close button and the Working dialog's.
  const char* close;
  // Dialog 130, the certificate request page.
  const char* gatehouseLabel;
  const char* certificateGroup;
  // Fills a static 31 units high, just under four text lines of 8 units each.
  const char* certificateIntro;
  const char* userLabel;
  const char* passwordLabel;
  const char* send;
  const char* test;
  const char* testWithoutUser;
  const char* testWithUser;
  // Dialog 131, the gateway information page.
  const char* internetIntro;
  const char* gatehouseName;
  const char* gatehouseAddress;
  const char* proxyIntro;
  const char* proxyAddress;
  const char* proxyPort;
  const char* proxyUser;
  const char* proxyPassword;
  const char* routeIntro;
  // The three route texts label radio buttons that share the page as parent, so checking one
  // clears the others.
  const char* routeDynamic;
  const char* routeDirect;
  const char* routeGateway;
  // Labels the gateway page's default button.
  const char* update;
  // Dialog 132, the Working dialog.
  const char* working;
  // Strings 104 to 115.
  const char* tabCertificate;
  const char* tabGateway;
  const char* certificatePresent;
  const char* certificateAbsent;
  const char* success;
  const char* failure;
  const char* caption;
  const char* certificateReceived;
  const char* credentialsRefused;
  const char* certificateFailed;
  const char* quitUnsaved;
  const char* stopWaiting;
};

// T must have static storage. Each language's texts instantiate their own layout, whose tables
// point at those texts.
template <const ResourceTexts& T>
struct ResourceLayout {
  // Single-line edits ignore kAutoHScroll when the dialog is built; only the multi-line edit's
  // style reads it.
  static constexpr std::uint32_t kEdit = kBorder | kTabStop | kAutoHScroll;

  // Close has the id IDOK, so clicking it is the main window's OK command.
  static constexpr ControlTemplate kMain[] = {
      {IDC_TABS, ControlKind::TabControl, "", {7, 7, 285, 312}, kTabStop},
      {IDC_CLOSE, ControlKind::PushButton, T.close, {242, 325, 50, 14}, kTabStop},
  };

  // Order matters here: a static just before a control with an id labels it. So userLabel and
  // passwordLabel name their edits, gatehouseLabel labels the IDC_GATEWAY static, and testWithUser
  // labels IDC_CERTIFICATE_NOTE. The group box at y 140 has no text and is drawn as a line.
  static constexpr ControlTemplate kCertificatePage[] = {
      {kNoId, ControlKind::Static, T.gatehouseLabel, {7, 11, 94, 8}, 0},
      {IDC_GATEWAY, ControlKind::Static, "", {116, 11, 131, 8}, 0},
      {kNoId, ControlKind::GroupBox, T.certificateGroup, {7, 27, 259, 91}, 0},
      {kNoId, ControlKind::Static, T.certificateIntro, {14, 39, 245, 31}, 0},
      {kNoId, ControlKind::Static, T.userLabel, {17, 81, 65, 8}, 0},
      {IDC_USER, ControlKind::Edit, "", {88, 78, 167, 14}, kEdit},
      {kNoId, ControlKind::Static, T.passwordLabel, {17, 97, 65, 8}, 0},
      {IDC_PASSWORD, ControlKind::Edit, "", {88, 95, 167, 14}, kEdit | kPassword},
      {IDC_SEND, ControlKind::PushButton, T.send, {10, 122, 50, 14}, kTabStop | kDefaultButton},
      {kNoId, ControlKind::GroupBox, "", {6, 140, 260, 5}, 0},
      {IDC_TEST, ControlKind::PushButton, T.test, {10, 150, 50, 14}, kTabStop},
      {kNoId, ControlKind::Static, T.testWithoutUser, {7, 167, 259, 23}, 0},
      {kNoId, ControlKind::Static, T.testWithUser, {7, 196, 259, 26}, 0},
      {IDC_CERTIFICATE_NOTE, ControlKind::Static, "", {7, 234, 259, 21}, 0},
  };

  // The radio buttons are tab stops, so that keyboard users reach the route.
  static constexpr ControlTemplate kGatewayPage[] = {
      {kNoId, ControlKind::Static, T.internetIntro, {7, 7, 252, 33}, 0},
      {kNoId, ControlKind::Static, T.gatehouseName, {7, 43, 123, 8}, 0},
      {IDC_GATEWAY_NAME, ControlKind::Edit, "", {136, 42, 122, 14}, kEdit},
      {kNoId, ControlKind::Static, T.gatehouseAddress, {7, 60, 123, 8}, 0},
      {IDC_GATEWAY_ADDRESS, ControlKind::Edit, "", {136, 60, 122, 14}, kEdit},
      {kNoId, ControlKind::Static, T.proxyIntro, {7, 77, 252, 23}, 0},
      {kNoId, ControlKind::Static, T.proxyAddress, {10, 102, 50, 12}, 0},
      {IDC_PROXY_ADDRESS, ControlKind::Edit, "", {64, 102, 167, 14}, kEdit},
      {kNoId, ControlKind::Static, T.proxyPort, {10, 124, 50, 12}, 0},
      {IDC_PROXY_PORT, ControlKind::Edit, "", {64, 123, 167, 14}, kEdit},
      {kNoId, ControlKind::Static, T.proxyUser, {10, 147, 50, 8}, 0},
      {IDC_PROXY_USER, ControlKind::Edit, "", {64, 144, 167, 14}, kEdit},
      {kNoId, ControlKind::Static, T.proxyPassword, {10, 167, 50, 8}, 0},
      {IDC_PROXY_PASSWORD, ControlKind::Edit, "", {64, 165, 167, 14}, kEdit | kPassword},
      {kNoId, ControlKind::Static, T.routeIntro, {7, 187, 259, 17}, 0},
      {IDC_ROUTE_DYNAMIC, ControlKind::AutoRadioButton, T.routeDynamic, {15, 207, 235, 12},
       kTabStop},
      {IDC_ROUTE_DIRECT, ControlKind::AutoRadioButton, T.routeDirect, {15, 221, 235, 12},
       kTabStop},
      {IDC_ROUTE_GATEWAY, ControlKind::AutoRadioButton, T.routeGateway, {15, 236, 235, 12},
       kTabStop},
      {IDC_UPDATE, ControlKind::PushButton, T.update, {9, 257, 50, 14}, kTabStop | kDefaultButton},
  };

  // Close carries no kTabStop and so takes only ClickFocus. The edit and Close share the right
  // edge 7 + 417 = 374 + 50 = 424, seven units inside the dialog's width of 431.
  static constexpr ControlTemplate kWorking[] = {
      {IDC_WORKING_LABEL, ControlKind::Static, T.working, {10, 15, 286, 14}, 0},
      {IDC_WORKING_TEXT, ControlKind::Edit, "", {7, 35, 417, 168},
       kBorder | kMultiLine | kReadOnly | kAutoHScroll | kVScroll | kTabStop},
      {IDC_WORKING_CLOSE, ControlKind::PushButton, T.close, {374, 217, 50, 14},
       kDefaultButton},
  };

  // N is deduced from the array, so a count follows its array when controls are added or removed.
  template <std::size_t N>
  static constexpr int Count(const ControlTemplate (&)[N]) {
    return static_cast<int>(N);
  }

  // TemplateDialog's constructor sizes a window from width and height only, so the main window's
  // 60, 60 is not read there. Pages are kChild and are never marked as template windows. The
  // Working dialog reuses the main caption.
  static constexpr DialogTemplate kDialogs[] = {
      {IDD_MAIN, T.mainCaption, {60, 60, 299, 346}, kPopup | kCaption | kSystemMenu | kModalFrame,
       kMain, Count(kMain)},
      {IDD_CERTIFICATE_PAGE, "", {0, 0, 273, 266}, kChild, kCertificatePage,
       Count(kCertificatePage)},
      {IDD_GATEWAY_PAGE, "", {0, 0, 273, 279}, kChild, kGatewayPage, Count(kGatewayPage)},
      {IDD_WORKING, T.mainCaption, {0, 0, 431, 238}, kVisible | kPopup | kCaption | kModalFrame,
       kWorking, Count(kWorking)},
  };

  // Each string id appears once and maps to one text of T.
  static constexpr StringResource kStrings[] = {
      {IDS_TAB_CERTIFICATE, T.tabCertificate},
      {IDS_TAB_GATEWAY, T.tabGateway},
      {IDS_CERTIFICATE_PRESENT, T.certificatePresent},
      {IDS_CERTIFICATE_ABSENT, T.certificateAbsent},
      {IDS_SUCCESS, T.success},
      {IDS_FAILURE, T.failure},
      {IDS_CAPTION, T.caption},
      {IDS_CERTIFICATE_RECEIVED, T.certificateReceived},
      {IDS_CREDENTIALS_REFUSED, T.credentialsRefused},
      {IDS_CERTIFICATE_FAILED, T.certificateFailed},
      {IDS_QUIT_UNSAVED, T.quitUnsaved},
      {IDS_STOP_WAITING, T.stopWaiting},
  };

  // The dialog count 4 is written by hand and must equal the length of kDialogs, while the string
  // count is taken from the array's size.
  static constexpr ResourceTable kTable{kDialogs, 4, kStrings,
                                        static_cast<int>(sizeof kStrings / sizeof kStrings[0]),
                                        T.toolkitLanguage};
};

}  // namespace gw::ui
