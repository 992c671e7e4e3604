#include "themes/theme_application.h"

#include <cstdint>
#include <cstring>

#include "common/provisioning_requests.h"
#include "platform/os/path.h"
#include "platform/os/registry.h"
#include "platform/os/text.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"

namespace themes {

namespace {

constexpr std::u16string_view kHomeKey = u"ControlPanel\\Home";
constexpr std::u16string_view kSchemeValue = u"Scheme";

// A layout path of kMaxPath characters and its terminator; a longer value
// cannot name any layout file.
constexpr uint32_t kSchemeBufferBytes = (os::kMaxPath + 1) * sizeof(char16_t);

constexpr std::u16string_view kSchemeDocument =
    u"<wap-provisioningdoc>"
    u"<characteristic type=\"Home\">"
    u"<characteristic type=\"HKCU\\ControlPanel\\Home\">"
    u"<parm name=\"Scheme\" value=\"%s\" />"
    u"<parm name=\"ColorScheme\" value=\"\" />"
    u"<parm name=\"BgImage\" value=\"\" />"
    u"</characteristic>"
    u"</characteristic>"
    u"</wap-provisioningdoc>";

}  // namespace

std::u16string CurrentScheme() {
  os::RegKey key;
  // Opened, never created: reading the scheme leaves the registry alone.
  if (os::RegOpenKey(os::kHkeyCurrentUser, kHomeKey, key) != os::kErrorSuccess) return {};
  char16_t buffer[kSchemeBufferBytes / sizeof(char16_t)] = {};
  uint32_t type = os::kRegNone;
  uint32_t size = kSchemeBufferBytes;
  if (os::RegQueryValue(key, kSchemeValue, &type, buffer, &size) != os::kErrorSuccess) return {};
  if (type != os::kRegSz && type != os::kRegExpandSz) return {};
  std::u16string_view text(buffer, size / sizeof(char16_t));
  return std::u16string(text.substr(0, text.find(u'\0')));
}

int FindCurrentTheme(std::span<const HomeLayout> themes) {
  std::u16string scheme = CurrentScheme();
  // An empty scheme would otherwise match every row whose file did not load.
  if (scheme.empty()) return -1;
  for (size_t i = 0; i < themes.size(); ++i) {
    if (os::EqualsNoCase(themes[i].path(), scheme)) return static_cast<int>(i);
  }
  return -1;
}

std::u16string HomeSchemeDocument(std::u16string_view layoutPath) {
  return os::Format(kSchemeDocument, common::EscapeXml(layoutPath));
}

bool ApplySelectedTheme(ui::Window owner, std::span<const HomeLayout> themes, int selected) {
  if (selected < 0 || static_cast<size_t>(selected) >= themes.size()) return false;
  const HomeLayout& theme = themes[selected];
  // Applying a row whose file did not load would blank the phone's scheme.
  if (theme.path().empty()) return false;
  if (FindCurrentTheme(themes) == selected) return false;
  std::u16string question = os::Format(ui::LoadString(kApplyThemeQuestion), theme.displayName());
  if (ui::MessageBox(owner, question, kApplyThemeCaption, ui::MB_YESNO | ui::MB_ICONQUESTION) !=
      ui::IDYES)
    return false;
  return common::SubmitProvisioningDocument(HomeSchemeDocument(theme.path()));
}

}  // namespace themes
