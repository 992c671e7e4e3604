// What a web server gives the phone's browser: a Content-Disposition, a
// redirected URL and a page. Whatever the bytes, a name that comes out is a
// single phone name, and a package name stays a package name.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "phone/browser/browser_link.h"
#include "platform/os/path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const std::string& given :
       {phone::DispositionFileName(text), phone::UrlLastPart(text), std::string(text)}) {
    const std::u16string name = phone::SafeDownloadName(given);
    if (!name.empty() &&
        (!os::IsValidPhoneName(name) || name.find(u'\\') != std::u16string::npos || name == u".." ||
         !os::IsValidPhonePath(std::u16string(phone::kDownloadFolder) + name))) {
      __builtin_trap();
    }
  }
  phone::PageTitle(text);
  phone::ParseLink(std::u16string(text.begin(), text.end()));
  return 0;
}
