/*
 * Reads the home screen's background image from the registry, but changes it through a
 * provisioning document. For a change, the current scheme is read, it and the image path are
 * escaped and put into the template, and the result is submitted; the outcome is not passed on to
 * the caller.
 */
#include "common/provisioning_requests.h"

#include "common/registry_key.h"
#include "platform/os/provisioning.h"
#include "platform/os/text.h"

namespace common {

namespace {

constexpr std::u16string_view kHomeKey = u"ControlPanel\\Home";

// The background document, one line: the current scheme is applied again
// with an empty colour scheme and the new background image.
constexpr std::u16string_view kBackgroundDocument =
    u"<wap-provisioningdoc>"
    u"<characteristic type=\"Home\">"
    u"<characteristic type=\"HKCU\\ControlPanel\\Home\">"
    u"<parm name=\"Scheme\" value=\"%s\" />"
    u"<parm name=\"ColorScheme\" value=\"\" />"
    u"<parm name=\"BgImage\" value=\"%s\" />"
    u"</characteristic>"
    u"</characteristic>"
    u"</wap-provisioningdoc>";

}  // namespace

// Looks at each input character once, so the ampersand an entity brings in is not escaped again.
// Text without special characters comes back unchanged.
std::u16string EscapeXml(std::u16string_view text) {
  std::u16string escaped;
  escaped.reserve(text.size());
  for (char16_t c : text) {
    switch (c) {
      case u'&':
        escaped += u"&amp;";
        break;
      case u'<':
        escaped += u"&lt;";
        break;
      case u'>':
        escaped += u"&gt;";
        break;
      case u'"':
        escaped += u"&quot;";
        break;
      case u'\'':
        escaped += u"&apos;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

bool SubmitProvisioningDocument(std::u16string_view document) {
  os::ProvisioningResult result;
  long status = os::ProcessProvisioningDocument(document, os::kCfgFlagProcess, result);
  result.Release();
  // The result is released on success and failure alike; a negative status means failure.
  return status >= 0;
}

void ApplyHomeBackground(std::u16string_view imagePath) {
  RegistryKey key(os::kHkeyCurrentUser, kHomeKey);
  // Sent back unchanged, since the document names a scheme as well as an image.
  std::u16string scheme = key.GetString(u"Scheme");
  SubmitProvisioningDocument(
      os::Format(kBackgroundDocument, EscapeXml(scheme), EscapeXml(imagePath)));
}

std::u16string GetHomeBackground() {
  RegistryKey key(os::kHkeyCurrentUser, kHomeKey);
  return key.GetString(u"BgImage");
}

}  // namespace common
