// Loading and walking a 5 MB home layout through XmlDocument (every element
// visited, every attribute read), against xmllint --noout parsing the same
// file.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "common/xml_document.h"
#include "platform/os/phone_root.h"
#include "tests/support/temp_phone.h"

namespace {

constexpr size_t kFileSize = 5u << 20;
constexpr int kRounds = 7;

std::string Layout() {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<home>\n"
      "  <title lang=\"en\">Blue</title>\n  <title lang=\"ru\">Синяя</title>\n"
      "  <background bgimage=\"\\Windows\\blue.gif\" valign=\"top\"/>\n  <scheme>\n"
      "    <color name=\"COLOR_TRAYGRADLEFT\" value=\"#102030\"/>\n"
      "    <color name=\"COLOR_TRAYGRADRIGHT\" value=\"405060\"/>\n"
      "    <color name=\"COLOR_BTNFACE\" value=\"#FFFFFF\"/>\n  </scheme>\n";
  for (int i = 0; text.size() < kFileSize; ++i) {
    text += "  <plugin clsid=\"{" + std::to_string(100000 + i) +
            "-0000-4000-8000-000000000000}\" name=\"plugin" + std::to_string(i) + "\" height=\"" +
            std::to_string(20 + i % 30) +
            "\">\n"
            "    <format visible=\"true\"/>\n"
            "    <background bgimage=\"\\Windows\\plug" +
            std::to_string(i % 17) +
            ".gif\">\n"
            "      <format state=\"unselected\" bgimage=\"\\Windows\\off.gif\"/>\n"
            "      <format state=\"selected\" bgimage=\"\\Windows\\on.gif\"/>\n"
            "    </background>\n"
            "    <mru icon-size=\"16\" max-buttons=\"5\" x=\"2\" y=\"2\" "
            "button-image=\"\\Windows\\btn.gif\" button-transparent-color=\"#FF00FF\"/>\n"
            "    <Property Name=\"speed\" Value=\"" +
            std::to_string(i % 9) + "\"/>\n  </plugin>\n";
  }
  return text + "</home>\n";
}

// The attributes each kind of element of the layout carries.
const std::map<std::u16string, std::vector<std::u16string>> kAttributes = {
    {u"title", {u"lang"}},
    {u"background", {u"bgimage", u"valign"}},
    {u"color", {u"name", u"value"}},
    {u"plugin", {u"clsid", u"name", u"height", u"speed"}},
    {u"format", {u"visible", u"state", u"bgimage"}},
    {u"mru",
     {u"icon-size", u"max-buttons", u"x", u"y", u"button-image", u"button-transparent-color"}},
    {u"Property", {u"Name", u"Value"}},
};

// Elements visited and attribute characters read, so nothing is optimised away.
size_t Walk(const std::u16string& path) {
  common::XmlDocument document;
  if (!document.Load(path)) return 0;
  size_t seen = 0;
  std::vector<common::XmlNode> pending{*document.Root()};
  while (!pending.empty()) {
    common::XmlNode node = std::move(pending.back());
    pending.pop_back();
    std::u16string name = node.GetName();
    auto attributes = kAttributes.find(name);
    if (attributes != kAttributes.end()) {
      for (const std::u16string& attribute : attributes->second)
        seen += node.Attribute(attribute).GetValueOrEmpty().size();
    }
    seen += node.GetText().size() + 1;
    common::XmlNodeList* children = node.Children();
    for (int i = children->Count() - 1; i >= 0; --i) {
      common::XmlNode child = children->Item(i);
      if (child.GetName()[0] != u'#') pending.push_back(std::move(child));
    }
  }
  return seen;
}

}  // namespace

int main() {
  testing_support::TempPhone phone;
  std::string text = Layout();
  phone.WriteHostFile("Windows/bench.home.xml", text);
  const std::u16string path = u"\\Windows\\bench.home.xml";
  const std::string host = phone.Host("Windows/bench.home.xml");

  size_t seen = Walk(path);
  if (seen == 0 || !bench::RunTool({"xmllint", "--noout", host})) {
    std::fprintf(stderr, "the layout did not load\n");
    return 1;
  }
  bool ok = true;
  double ours = bench::MedianSeconds(kRounds, [&] { ok = Walk(path) == seen && ok; });
  double peer = bench::MedianSeconds(kRounds, [&] {
    ok = bench::RunTool({"xmllint", "--noout", host}) && ok;
  });
  if (!ok) return 1;
  std::printf("%zu bytes, %zu characters read\n", text.size(), seen);
  std::printf("XmlDocument load and walk: %.1f ms\n", ours * 1000);
  std::printf("xmllint --noout:           %.1f ms\n", peer * 1000);
  std::printf("ratio xml %.2f\n", ours / peer);
  return 0;
}
