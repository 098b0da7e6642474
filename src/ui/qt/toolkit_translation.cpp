// Loading the toolkit's translation that matches the resource module.
#include "ui/qt/toolkit_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

#include "ui/resource_table.h"

namespace gw::ui {

namespace {

// The installed translator, kept alive here because QCoreApplication holds only a pointer to it;
// null when none is installed.
std::unique_ptr<QTranslator> g_translator;

}  // namespace

bool TranslateToolkit(const shell::ResourceModule& resources) {
  const char* language = ResourceTableOf(resources).toolkitLanguage;
  if (language == nullptr || language[0] == '\0') return false;
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QStringLiteral("qtbase_") + QString::fromUtf8(language),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return false;
  }
  // The old translator is removed only after the new one has loaded, so a failed load keeps the
  // current language and at most one stays installed.
  UntranslateToolkit();
  QCoreApplication::installTranslator(translator.get());
  g_translator = std::move(translator);
  return true;
}

void UntranslateToolkit() {
  if (!g_translator) return;
  // Removed from the application before it is deleted.
  QCoreApplication::removeTranslator(g_translator.get());
  g_translator.reset();
}

}  // namespace gw::ui
