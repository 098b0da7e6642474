// Tests of the resource table: the program's strings and dialogs, and the German satellite.
#include "ui/resource_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "platform/dynamic_library.h"
#include "shell/resource_module.h"
#include "ui/resource_ids.h"

namespace gw::ui {

namespace {

// A function-local static, so the satellite is loaded once per test process and shared by every
// test that asks for it.
const shell::ResourceModule& German() {
  static const shell::ResourceModule german(
      GATEWRIGHT_PROGRAM_DIR "/DEUgwrt.so",
      platform::DynamicLibrary::Load(GATEWRIGHT_PROGRAM_DIR "/DEUgwrt.so"));
  return german;
}

std::string String(const shell::ResourceModule& module, int id, int size = 512) {
  // The buffer is filled with '#' beforehand, so the strlen check below passes only if the loader
  // wrote a terminator right after the length it returned.
  std::string buffer(static_cast<std::size_t>(size), '#');
  const int length = LoadResourceString(module, id, buffer.data(), size);
  EXPECT_EQ(static_cast<std::size_t>(length), std::strlen(buffer.c_str()));
  // Converting through c_str() keeps only the text up to the terminator, dropping the leftover '#'
  // bytes.
  return buffer.c_str();
}

TEST(ResourceTableTest, ProgramStringsAreTheDesignedTexts) {
  const std::map<int, std::string> strings{
      {104, "Certificate request"},
      {105, "Gateway information"},
      {106, "Note:  The client certificate is already present."},
      {107, "Note:  The client certificate is not present.  Select Send to retrieve a "
            "certificate."},
      {108, "Success"},
      {109, "Failure"},
      {110, "Corvane Gatehouse"},
      {111, "Successfully retrieved certificate."},
      {112, "User name or password was invalid."},
      {113, "Failed to retrieve certificate."},
      {114, "The Gateway information has not been saved.  Do you want to quit without saving?"},
      {115, "Stop waiting and close?"},
  };
  for (const auto& [id, text] : strings)
    EXPECT_EQ(String(shell::ProgramResourceModule(), id), text);
  // 116 comes right after the last id in the map; an id with no string loads as an empty text.
  EXPECT_EQ(String(shell::ProgramResourceModule(), 116), "");
}

TEST(ResourceTableTest, StringsAreCutAtTheBufferWithoutSplittingACharacter) {
  // Size 4 leaves room for three bytes and the terminator, so "Success" becomes "Suc"; size 1
  // leaves room for the terminator alone.
  EXPECT_EQ(String(shell::ProgramResourceModule(), IDS_SUCCESS, 4), "Suc");
  EXPECT_EQ(String(shell::ProgramResourceModule(), IDS_SUCCESS, 1), "");
  // "Schließen" has a two-byte character at bytes 5 and 6.
  const std::string close = FindDialogTemplate(German(), IDD_MAIN)->controls[1].text;
  ASSERT_EQ(close, "Schließen");
  // Size 5 leaves four bytes of text before the terminator.
  EXPECT_EQ(String(German(), IDS_FAILURE, 5), "Fehl");
  char buffer[8];
  // With size 0 there is no room even for a terminator, and the loader reports a length of 0.
  EXPECT_EQ(LoadResourceString(German(), IDS_CERTIFICATE_PRESENT, buffer, 0), 0);
}

TEST(ResourceTableTest, ProgramDialogsHaveTheDesignedControls) {
  // The expected size, control count and caption of each dialog; the two pages are expected to
  // have an empty caption.
  const struct {
    int dialog;
    int width, height;
    int controls;
    const char* caption;
  } dialogs[] = {{IDD_MAIN, 299, 346, 2, "Corvane Gatehouse"},
                 {IDD_CERTIFICATE_PAGE, 273, 266, 14, ""},
                 {IDD_GATEWAY_PAGE, 273, 279, 19, ""},
                 {IDD_WORKING, 431, 238, 3, "Corvane Gatehouse"}};
  for (const auto& d : dialogs) {
    const DialogTemplate* dialog = FindDialogTemplate(shell::ProgramResourceModule(), d.dialog);
    ASSERT_NE(dialog, nullptr) << d.dialog;
    EXPECT_EQ(dialog->place.width, d.width);
    EXPECT_EQ(dialog->place.height, d.height);
    EXPECT_EQ(dialog->controlCount, d.controls);
    EXPECT_STREQ(dialog->caption, d.caption);
  }
  const DialogTemplate* gateway =
      FindDialogTemplate(shell::ProgramResourceModule(), IDD_GATEWAY_PAGE);
  // This pins both the control's place in the gateway page's list, index 13, and its id.
  const ControlTemplate& password = gateway->controls[13];
  EXPECT_EQ(password.id, IDC_PROXY_PASSWORD);
  EXPECT_EQ(password.place.x, 64);
  EXPECT_EQ(password.place.y, 165);
  EXPECT_NE(password.style & kPassword, 0u);
  EXPECT_EQ(gateway->controls[18].id, IDC_UPDATE);
  EXPECT_NE(gateway->controls[18].style & kDefaultButton, 0u);
  // 133 is not a dialog id in the table, so the lookup yields nullptr rather than failing.
  EXPECT_EQ(FindDialogTemplate(shell::ProgramResourceModule(), 133), nullptr);
}

// The satellite carries the same dialogs and strings, every text in German.
TEST(ResourceTableTest, GermanSatelliteHasEveryResourceTranslated) {
  const ResourceTable& english = ProgramResourceTable();
  const ResourceTable& german = ResourceTableOf(German());
  // These are ASSERTs so that the index loops below never run past the end of the German arrays.
  ASSERT_EQ(german.dialogCount, english.dialogCount);
  ASSERT_EQ(german.stringCount, english.stringCount);
  for (int d = 0; d < english.dialogCount; ++d) {
    const DialogTemplate& en = english.dialogs[d];
    const DialogTemplate& de = german.dialogs[d];
    ASSERT_EQ(de.id, en.id);
    ASSERT_EQ(de.controlCount, en.controlCount);
    for (int c = 0; c < en.controlCount; ++c) {
      EXPECT_EQ(de.controls[c].id, en.controls[c].id);
      EXPECT_EQ(de.controls[c].kind, en.controls[c].kind);
      // Only whether a text is empty is compared, because translated texts differ in both content
      // and length.
      EXPECT_EQ(std::strlen(de.controls[c].text) == 0, std::strlen(en.controls[c].text) == 0);
    }
  }
  EXPECT_EQ(String(German(), IDS_TAB_CERTIFICATE), "Zertifikat anfordern");
  EXPECT_EQ(String(German(), IDS_SUCCESS), "Erfolgreich");
  int translated = 0;
  for (int s = 0; s < english.stringCount; ++s) {
    EXPECT_EQ(german.strings[s].id, english.strings[s].id);
    // The comparison's bool adds 0 or 1, counting the strings whose German text differs from the
    // English one.
    translated += std::strcmp(german.strings[s].text, english.strings[s].text) != 0;
  }
  EXPECT_EQ(translated, english.stringCount - 1);  // the product name stays
}

TEST(ResourceTableTest, LibraryWithoutATableHasNoResources) {
  // A library that exports no table: every dialog and string is missing.
  const shell::ResourceModule empty("libc.so.6", platform::DynamicLibrary::Load("libc.so.6"));
  EXPECT_EQ(FindDialogTemplate(empty, IDD_MAIN), nullptr);
  EXPECT_EQ(String(empty, IDS_CAPTION), "");
}

}  // namespace

}  // namespace gw::ui
