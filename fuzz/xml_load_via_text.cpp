// The launcher's menu load: any bytes as a phone file, read as text, parsed
// and read the way the menu reader reads it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/xml_document.h"
#include "platform/os/file.h"
#include "platform/os/phone_root.h"
#include "tests/support/temp_phone.h"

namespace {

// Kept at namespace scope because an atexit handler takes no arguments, yet RemovePhone needs the
// path.
std::string folder;

void RemovePhone() {
  testing_support::RemoveTree(folder);
}

bool MakePhone() {
  // A writable array, since mkdtemp replaces the six X's in place with the name it made.
  char pattern[] = "/tmp/fuzz-xml-XXXXXX";
  if (!mkdtemp(pattern)) return false;
  folder = pattern;
  os::SetPhoneRoot(folder);
  std::atexit(RemovePhone);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Set up on the first input and kept for the whole run, so each later input overwrites the same
  // menu.xml.
  static bool ready = MakePhone();
  if (!ready) return 0;
  {
    os::File file = os::File::CreateForWrite(u"\\menu.xml");
    // A failed write skips the input instead of counting as a finding, and closing first lets the
    // load see all the bytes.
    if (!file.IsOpen() || !file.Write(data, size) || !file.Close()) return 0;
  }
  common::XmlDocument document;
  if (!document.LoadViaText(u"\\menu.xml")) return 0;
  common::XmlNode menu = document.Root()->SelectNode(u"menu");
  common::XmlNodeList actions = menu.SelectNodes(u"action");
  for (int i = 0; i <= actions.Count(); ++i) {
    common::XmlNode action = actions.Item(i);
    action.Attribute(u"rect").GetValueOrEmpty();
    action.Attribute(u"normal").GetValueOrEmpty();
    action.GetText();
  }
  menu.SelectNode(u"image").Attribute(u"normal");
  common::XmlNodeList* top = document.Root()->Children();
  for (int i = 0; i < top->Count(); ++i) top->Item(i).GetName();
  document.GetXml();
  return 0;
}
