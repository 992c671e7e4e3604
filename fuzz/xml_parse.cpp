// The platform parser on any bytes: every encoding it tells apart, then a
// walk over the whole tree, a deep copy, queries and serialisation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/xml/document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  xml::Document document;
  if (!document.ParseBytes(std::string(reinterpret_cast<const char*>(data), size))) return 0;
  xml::NodeList pending = document.Root().Children();
  while (!pending.empty()) {
    xml::Node node = pending.back();
    pending.pop_back();
    node.Name();
    node.Value();
    for (const xml::Attribute& attribute : node.Attributes()) attribute.Value();
    for (const xml::Node& child : node.Children()) pending.push_back(child);
  }
  xml::Node element = document.DocumentElement();
  for (const char16_t* expression : {u"*", u"*/text()", u"Property[@Name=\"x\"]", u"a/b[@c='d']"})
    element.SelectAll(expression);
  document.Root().AppendChild(document.Clone(element));
  element.AppendChild(document.Clone(element));
  document.Xml();
  return 0;
}
