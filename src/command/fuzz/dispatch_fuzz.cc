// The dispatcher on any request document: it must never crash, always answer
// with a reply line (encrypted again for an encrypted request), and read the
// comma text without losing or inventing characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "command/command_text.h"
#include "command/dispatcher.h"
#include "host/registry/settings.h"
#include "support/test_module.h"
#include "util/encoding.h"

namespace {

struct Engine {
  Engine() {
    // Every operation a later layer adds answers like a real one would.
    for (int operation = 0; operation <= static_cast<int>(vardbro::Operation::ReadVemla); ++operation) {
      handlers.Register(static_cast<vardbro::Operation>(operation), [](vardbro::CommandRequest& request) {
        return vardbro::Reply::Ok(request.context.organisationNumber);
      });
    }
  }
  vardbro::testing::TestModule installation;
  vardbro::ServiceModule& module{installation.Create()};
  vardbro::CommandCipher cipher{vardbro::DefaultCommandKey()};
  vardbro::CommandHandlers handlers;
  vardbro::CommandDispatcher dispatcher{module, cipher, handlers};
};

Engine& TheEngine() {
  static Engine engine;
  return engine;
}

bool IsSeparator(char c) { return static_cast<unsigned char>(c) >= 1 && static_cast<unsigned char>(c) <= 32; }

// Outside quotes, every character that is neither a separator, a comma nor
// a quote ends up in some item.
void CheckCommaText(std::string_view document) {
  size_t kept = 0;
  for (const std::string& item : vardbro::ReadCommaText(document)) kept += item.size();
  size_t plain = 0;
  for (const char c : document) plain += (!IsSeparator(c) && c != ',' && c != '"') ? 1 : 0;
  if (document.find('"') == std::string_view::npos && kept != plain) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string document = vardbro::ExternalTextToUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  CheckCommaText(document);
  // Set_FKRelease would rewrite the registry on every run; its numbers are
  // covered by the unit tests.
  if (document.find("Set_FKRelease") != std::string::npos) return 0;

  Engine& engine = TheEngine();
  const std::string reply = engine.dispatcher.HTTPServerNorvidaFKCommandGet(document);
  const vardbro::DecodedDocument request = vardbro::DecodeDocument(engine.cipher, document);
  const vardbro::DecodedDocument answer = vardbro::DecodeDocument(engine.cipher, reply);
  if (request.encrypted != answer.encrypted) std::abort();
  const std::string& line = answer.encrypted ? answer.document.substr(1) : answer.document;
  if (!line.starts_with("OK:") && !line.starts_with("ERROR:")) std::abort();
  return 0;
}
