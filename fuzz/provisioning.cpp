// The provisioning service on any document: never crashes; a refused
// document changes no setting and answers nothing; an accepted one answers
// with a document the service accepts again, to the same settings.
// Inputs starting with the bytes FF FE are UTF-16 (little-endian, any code
// units), others UTF-8.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/scratch_phone.h"
#include "platform/os/provisioning.h"
#include "platform/os/registry.h"
#include "platform/os/text.h"

namespace {

constexpr std::u16string_view kNames[] = {u"Scheme", u"ColorScheme", u"BgImage"};

std::vector<std::vector<uint8_t>> HomeValues() {
  std::vector<std::vector<uint8_t>> values;
  os::RegKey key;
  if (os::RegOpenKey(os::kHkeyCurrentUser, u"ControlPanel\\Home", key) != os::kErrorSuccess)
    std::abort();
  for (std::u16string_view name : kNames) {
    uint32_t size = 0;
    std::vector<uint8_t> bytes;
    if (os::RegQueryValue(key, name, nullptr, nullptr, &size) == os::kErrorSuccess) {
      bytes.resize(size);
      os::RegQueryValue(key, name, nullptr, bytes.data(), &size);
    }
    values.push_back(std::move(bytes));
  }
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzing::ScratchPhone phone(u"\\Windows");
  std::u16string document;
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
    document.resize((size - 2) / 2);
    std::memcpy(document.data(), data + 2, document.size() * 2);
  } else {
    document = os::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  }

  std::vector<os::RegValueWrite> known;
  for (std::u16string_view name : kNames) {
    std::u16string text = u"before " + std::u16string(name);
    std::vector<uint8_t> bytes((text.size() + 1) * 2, 0);
    std::memcpy(bytes.data(), text.data(), text.size() * 2);
    known.push_back({std::u16string(name), os::kRegSz, bytes});
  }
  if (os::RegSetValues(os::kHkeyCurrentUser, u"ControlPanel\\Home", known) != os::kErrorSuccess)
    std::abort();
  std::vector<std::vector<uint8_t>> before = HomeValues();

  os::ProvisioningResult result;
  long status = os::ProcessProvisioningDocument(document, os::kCfgFlagProcess, result);
  if (status < 0) {
    if (!result.empty() || HomeValues() != before) std::abort();
    return 0;
  }
  if (status != os::kProvisioningOk || result.empty()) std::abort();
  std::vector<std::vector<uint8_t>> after = HomeValues();
  std::u16string answer(result.Text());
  os::ProvisioningResult again;
  if (os::ProcessProvisioningDocument(answer, os::kCfgFlagProcess, again) != os::kProvisioningOk ||
      HomeValues() != after)
    std::abort();
  return 0;
}
