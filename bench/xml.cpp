// Loading and walking a 5 MB home layout through XmlDocument (every element
// visited, every attribute read with its Property fallback, every text),
// against pugixml itself, the parser underneath, loading the same file with
// the same options and doing the same walk in the same process.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "bench/bench_support.h"
#include "common/xml_document.h"
#include "platform/os/phone_root.h"
#include "platform/os/text.h"
#include "tests/support/temp_phone.h"

namespace {

// 5u << 20 is 5 × 1,048,576 = 5,242,880 bytes. Layout checks it before each plugin, so the text
// passes it by less than one plugin, plus the closing tag.
constexpr size_t kFileSize = 5u << 20;
constexpr int kRounds = 7;

// Builds the same text on every call: a fixed head, then numbered plugins whose values repeat with
// different periods. Plugin 31 gets height 20 + 31 % 30 = 21, plug14.gif (31 % 17) and speed 4 (31
// % 9). The Cyrillic title takes 10 bytes in UTF-8 but 5 UTF-16 units, which is one reason the two
// walks report different totals.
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
  // 0 stands for a failed load. A loaded layout cannot give it, since each element visited adds at
  // least 1; main relies on this.
  if (!document.Load(path)) return 0;
  size_t seen = 0;
  // An explicit stack takes the place of recursion: the node pushed last is visited next.
  std::vector<common::XmlNode> pending{*document.Root()};
  while (!pending.empty()) {
    // Taken out by value before pop_back destroys the element; the pushes further down may also
    // reallocate the vector, so a reference into it would not last.
    common::XmlNode node = std::move(pending.back());
    pending.pop_back();
    std::u16string name = node.GetName();
    auto attributes = kAttributes.find(name);
    // Elements without an entry, such as home and scheme, still count with their text.
    if (attributes != kAttributes.end()) {
      for (const std::u16string& attribute : attributes->second)
        seen += node.Attribute(attribute).GetValueOrEmpty().size();
    }
    seen += node.GetText().size() + 1;
    common::XmlNodeList* children = node.Children();
    // Pushed from last to first so that they are popped in document order: a plugin's Property
    // goes in first and its format last, and format is visited next.
    for (int i = children->Count() - 1; i >= 0; --i) {
      common::XmlNode child = children->Item(i);
      // Names such as #text and #comment belong, in the DOM, to nodes that are not elements; these
      // are not walked.
      if (child.GetName()[0] != u'#') pending.push_back(std::move(child));
    }
  }
  return seen;
}

// The same walk on pugixml's own nodes.
const std::map<std::string, std::vector<std::string>>& PugiAttributes() {
  // Built once, on the first call. That call comes from the untimed PugiWalk in main, so the
  // conversion to UTF-8 is in no measured round. The map is never deleted and so stays valid until
  // the process ends.
  static const auto* attributes = [] {
    auto* map = new std::map<std::string, std::vector<std::string>>;
    for (const auto& [name, list] : kAttributes) {
      auto& names = (*map)[os::ToUtf8(name)];
      for (const std::u16string& attribute : list) names.push_back(os::ToUtf8(attribute));
    }
    return map;
  }();
  return *attributes;
}

// The attribute, or the Value of the Property child named so, as XmlNode does.
const char* PugiAttribute(pugi::xml_node node, const char* name) {
  // Each turn either returns or goes one level down, so the loop ends. For "speed" on plugin 3 the
  // first turn finds no attribute and moves to the Property child whose Name is "speed"; the
  // second reads its Value, "3".
  for (;;) {
    // The test is for presence, not content: an attribute that is there but empty ends the search
    // with "" and no Property is looked at.
    if (pugi::xml_attribute found = node.attribute(name)) return found.value();
    node = node.find_child_by_attribute("Property", "Name", name);
    if (!node) return "";
    name = "Value";
  }
}

size_t PugiWalk(const std::string& host) {
  pugi::xml_document document;
  // parse_default leaves out declarations, comments, processing instructions and the doctype; the
  // added flags make pugixml build nodes for them as well. The layout has one of these, its
  // declaration.
  constexpr unsigned kOptions = pugi::parse_default | pugi::parse_declaration |
                                pugi::parse_comments | pugi::parse_pi | pugi::parse_doctype;
  if (!document.load_file(host.c_str(), kOptions, pugi::encoding_utf8)) return 0;
  const auto& attributes = PugiAttributes();
  size_t seen = 0;
  // Starts at the document node, one level above home. Its name is empty and not in the map, so it
  // adds just 1 to the total.
  std::vector<pugi::xml_node> pending{document};
  while (!pending.empty()) {
    // A pugi::xml_node is a small handle into the tree that the document owns, so copying it is
    // cheap, but it must not outlive the document.
    pugi::xml_node node = pending.back();
    pending.pop_back();
    std::string name = node.name();
    auto wanted = attributes.find(name);
    if (wanted != attributes.end()) {
      for (const std::string& attribute : wanted->second)
        seen += std::strlen(PugiAttribute(node, attribute.c_str()));
    }
    seen += std::strlen(node.text().get()) + 1;
    std::vector<pugi::xml_node> children;
    // Collected first so that they can be pushed in reverse, which gives the same visiting order
    // as Walk.
    for (pugi::xml_node child : node.children()) children.push_back(child);
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
      if (child->type() == pugi::node_element) pending.push_back(*child);
    }
  }
  return seen;
}

}  // namespace

int main() {
  testing_support::TempPhone phone;
  std::string text = Layout();
  phone.WriteHostFile("Windows/bench.home.xml", text);
  // Both paths name the file just written: Walk takes the phone's form, PugiWalk the host's.
  const std::u16string path = u"\\Windows\\bench.home.xml";
  const std::string host = phone.Host("Windows/bench.home.xml");

  // An untimed pass of each walk yields the total its rounds must repeat. The totals are not
  // compared with each other, as one counts UTF-16 units and the other bytes.
  const size_t seen = Walk(path);
  const size_t pugiSeen = PugiWalk(host);
  if (seen == 0 || pugiSeen == 0) {
    std::fprintf(stderr, "the layout did not load\n");
    return 1;
  }
  // Rounds of the two alternate, so that both see the same machine.
  bool ok = true;
  std::vector<double> ours, peer;
  for (int round = 0; round < kRounds; ++round) {
    // The walk stands before "&& ok" so that it runs in full even after an earlier mismatch; the
    // other way round, short-circuiting would leave an empty round among the timings.
    ours.push_back(bench::Seconds([&] { ok = Walk(path) == seen && ok; }));
    peer.push_back(bench::Seconds([&] { ok = PugiWalk(host) == pugiSeen && ok; }));
  }
  if (!ok) return 1;
  const double o = bench::Median(ours), p = bench::Median(peer);
  std::printf("%zu bytes; characters read: %zu (UTF-16), %zu bytes (pugixml)\n", text.size(), seen,
              pugiSeen);
  std::printf("XmlDocument load and walk: %.1f ms\n", o * 1000);
  std::printf("pugixml load and walk:     %.1f ms\n", p * 1000);
  // Above 1, XmlDocument is the slower: medians of 60 ms and 30 ms print 2.00.
  std::printf("ratio xml %.2f\n", o / p);
  return 0;
}
