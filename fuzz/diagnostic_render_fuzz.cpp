// Diagnostic lines rendered through the shipped catalogs, and templates expanded over them.
#include <string>

#include "diagnostics/diagnostic_render.h"
#include "diagnostics/message_catalog.h"
#include "diagnostics/template_expansion.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built once per process and never freed, so every run reuses the same catalog setup.
  static gw::diagnostics::MessageCatalog* catalog = [] {
    auto* made = new gw::diagnostics::MessageCatalog();
    made->SetCatalogFolder(GATEWRIGHT_CATALOGS);
    made->SetLanguage("enu");
    // The tools folder is a scratch path that nothing here creates.
    made->SetToolsFolder(fuzz_support::ScratchPath("no-tools"));
    return made;
  }();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Parameters are cleared so that those from the previous run, or the one added below, do not
  // affect rendering.
  catalog->ResetParameters();
  const std::string_view rendered = gw::diagnostics::RenderLine(*catalog, text, 1);
  // The rendered line must stay inside the fixed buffer and carry no NUL.
  FUZZ_CHECK(rendered.size() < gw::diagnostics::kRenderedLineBuffer);
  FUZZ_CHECK(rendered.find('\0') == std::string_view::npos);
  catalog->ResetParameters();
  catalog->AddParameter("name", "value");
  std::string out;
  // The expansion's output is not checked; the run only needs to finish.
  gw::diagnostics::ExpandTemplate(*catalog, text, out);
  return 0;
}
