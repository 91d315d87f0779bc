#include "logic/translation/i18n.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "logic/translation/catalogue.h"
#include "platform/file_names.h"

namespace quorvat {
namespace {

// The catalogue in force; none at process start.
std::unique_ptr<translation::Catalogue>& catalogueInForce() {
  static std::unique_ptr<translation::Catalogue> catalogue;
  return catalogue;
}

// Reads i18n\<code>.hit and puts it in force; false leaves everything as it was.
bool loadLanguage(std::string_view code) {
  // A zero byte would cut the file name short and name another file.
  if (code.find('\0') != std::string_view::npos) return false;
  std::string path = "i18n\\";
  path += code;
  path += ".hit";
  auto loaded = translation::loadCatalogueFile(platform::hostPath(path));
  if (!loaded) return false;
  catalogueInForce() = std::make_unique<translation::Catalogue>(std::move(*loaded));
  return true;
}

}  // namespace

bool SETLANGUAGE(std::string_view code) {
  if (code == kBaseLanguage) {
    catalogueInForce().reset();
    return true;
  }
  return loadLanguage(code);
}

std::string I18N(std::string_view text) {
  const auto& catalogue = catalogueInForce();
  if (!catalogue) return std::string(text);
  const translation::CatalogueEntry* entry = translation::findEntry(*catalogue, text);
  if (!entry || !entry->translation) return std::string(text);
  return *entry->translation;
}

void loadEnvironmentLanguage() {
  const char* code = std::getenv("LANG");
  if (!code) code = std::getenv("LC_ALL");
  if (code) loadLanguage(code);
}

}  // namespace quorvat
