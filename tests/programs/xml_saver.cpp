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
  common::XmlDocument document;
  if (!document.LoadText(u"<doc/>")) return 3;
  common::XmlNode doc = document.Root()->SelectNode(u"doc");
  common::XmlNode last;
  for (int i = 0; i < items; ++i)
    last = doc.AppendNameValue(os::Format(u"item%d", i), u"", u"item");
  // The two contents differ at both ends, so a file cut anywhere shows.
  common::XmlAttribute variant = doc.AddAttribute(u"variant");
  common::XmlAttribute lastValue = last.AddAttribute(u"value");
  for (long round = 0;; ++round) {
    const char16_t* name = round % 2 ? u"b" : u"a";
    variant.SetValue(name);
    lastValue.SetValue(name);
    if (!document.Save(path)) return 4;
    if (round == 0) {
      std::puts("saved");
      std::fflush(stdout);
    }
  }
}
