// Saves one document over and over, alternating between two contents, until
// it is killed: "xml_saver PHONEPATH ITEMS". Writes one line to its standard
// output once the first save is done.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/xml_document.h"
#include "platform/os/text.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::u16string path = os::FromUtf8(argv[1]);
  int items = std::atoi(argv[2]);
  for (long round = 0;; ++round) {
    common::XmlDocument document;
    const char16_t* variant = round % 2 ? u"b" : u"a";
    if (!document.LoadText(u"<doc/>")) return 3;
    common::XmlNode doc = document.Root()->SelectNode(u"doc");
    doc.AddAttribute(u"variant").SetValue(variant);
    for (int i = 0; i < items; ++i) doc.AppendNameValue(os::Format(u"item%d", i), variant, u"item");
    if (!document.Save(path)) return 4;
    if (round == 0) {
      std::puts("saved");
      std::fflush(stdout);
    }
  }
}
