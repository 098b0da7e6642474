// Working out the display language: the agent's setting, else the user's locale.
#include "shell/language.h"

#include <cstring>
#include <mutex>

#include "platform/locale.h"
#include "platform/registry_text.h"
#include "shell/language_code.h"
#include "shell/trace_log.h"

namespace gw::shell {

namespace {

constexpr const char* kLanguageKey = "Software\\Marlo";
constexpr unsigned kCodeSize = 4;

std::mutex g_registryCodeLock;
char g_registryCode[kCodeSize] = {};  // empty until a value was read

bool ReadLanguageValue(const char* valueName, char* code) {
  return platform::ReadRegistryText(platform::RegistryHive::LocalMachine, kLanguageKey, valueName, code,
                          kCodeSize);
}

}  // namespace

bool ReadLanguageSetting(char (&code)[4]) {
  return (ReadLanguageValue("CurrentLanguage", code) ||
          ReadLanguageValue("DefaultLanguages", code)) &&
         code[0] != '\0';
}

const char* FindSystemLanguageCode() {
  // Without any locale variable the user interface has no language of its own, and the
  // system's default locale (US English) decides.
  unsigned short langId = 0;
  if (!platform::UserLanguageId(langId)) {
    const unsigned lcid = langId;
    TraceLog::Printf(LOG_STAMPED_LINE, "System language lcid: 0x%x, primary id: %d, sub id: %d",
                     lcid, langId & 0x3FF, langId >> 10);
  }
  return LanguageCodeFromLangId(langId);
}

const char* GetLanguageCode() {
  {
    const std::lock_guard<std::mutex> guard(g_registryCodeLock);
    if (g_registryCode[0] != '\0') return g_registryCode;
    char code[kCodeSize];
    if (ReadLanguageSetting(code)) {
      std::memcpy(g_registryCode, code, kCodeSize);
      return g_registryCode;
    }
  }
  return GetSystemLanguageCode();
}

const char* GetSystemLanguageCode() {
  static const char* const code = FindSystemLanguageCode();
  return code;
}

}  // namespace gw::shell
