/*
 * Checks the XML wrapper from single attributes up to files on disk. A document hands out its
 * root; node handles select from there by expression, read and change attributes, and build or
 * move elements, and a query that finds nothing gives an invalid handle or an empty list instead
 * of an error. The file tests put the same bytes through Load and LoadViaText and expect the same
 * tree, while the two differ in when they remember the path that Save later writes to.
 */
#include "common/xml_document.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/os/text.h"
#include "tests/support/temp_phone.h"

namespace {

using common::XmlAttribute;
using common::XmlDocument;
using common::XmlNode;
using common::XmlNodeList;

// Keeps a missing value (nullopt) apart from an empty one, which GetValueOrEmpty would merge.
std::optional<std::u16string> ValueOf(const XmlAttribute& attribute) {
  return attribute.GetValue();
}

struct AttributeCase {
  const char* label;
  const char16_t* xml;
  const char16_t* name;
  std::optional<std::u16string> value;
  const char16_t* foundName;  // the attribute the value came from
};

// Attribute looks first at the element's own attributes, then at its direct Property children, and
// takes the Value of the first whose Name matches. That Value is looked up by the same rule: in
// the nested case the outer Property has no Value attribute, so its inner Property named Value
// supplies 5. GetName then reports Value, not speed, when the fallback was used.
TEST(XmlNodeAttribute, AttributeThenPropertyFallback) {
  const AttributeCase cases[] = {
      {"attribute", u"<e speed=\"1\"/>", u"speed", u"1", u"speed"},
      {"Property child", u"<e><Property Name=\"speed\" Value=\"3\"/></e>", u"speed", u"3",
       u"Value"},
      {"attribute wins over Property", u"<e speed=\"1\"><Property Name=\"speed\" Value=\"3\"/></e>",
       u"speed", u"1", u"speed"},
      {"first matching Property",
       u"<e><Property Name=\"x\" Value=\"0\"/><Property Name=\"speed\" Value=\"3\"/>"
       u"<Property Name=\"speed\" Value=\"4\"/></e>",
       u"speed", u"3", u"Value"},
      {"Value given by a nested Property",
       u"<e><Property Name=\"speed\"><Property Name=\"Value\" Value=\"5\"/></Property></e>",
       u"speed", u"5", u"Value"},
      {"empty attribute is a value", u"<e speed=\"\"/>", u"speed", u"", u"speed"},
      {"Property without Value", u"<e><Property Name=\"speed\"/></e>", u"speed", std::nullopt, u""},
      {"names are exact", u"<e Speed=\"1\"><property Name=\"speed\" Value=\"3\"/></e>", u"speed",
       std::nullopt, u""},
      {"Property of a grandchild does not count",
       u"<e><g><Property Name=\"speed\" Value=\"3\"/></g></e>", u"speed", std::nullopt, u""},
      {"neither", u"<e other=\"1\"/>", u"speed", std::nullopt, u""},
      {"a name that breaks the expression", u"<e/>", u"a\"]|//*[\"", std::nullopt, u""},
  };
  for (const AttributeCase& c : cases) {
    XmlDocument document;
    ASSERT_TRUE(document.LoadText(c.xml)) << c.label;
    XmlAttribute attribute = document.Root()->SelectNode(u"e").Attribute(c.name);
    EXPECT_EQ(ValueOf(attribute), c.value) << c.label;
    EXPECT_EQ(attribute.GetName(), c.foundName) << c.label;
  }
}

TEST(XmlNodeAttribute, DocumentNodeAndInvalidHandles) {
  XmlDocument document;
  ASSERT_TRUE(document.LoadText(u"<Property Name=\"x\" Value=\"7\"/>"));
  // The document node has no attributes of its own but may hold a Property.
  EXPECT_EQ(document.Root()->Attribute(u"x").GetValueOrEmpty(), u"7");
  // With no node behind it the attribute has no value at first, but it still holds in itself what
  // SetValue gives it.
  XmlAttribute none = XmlNode().Attribute(u"x");
  EXPECT_FALSE(none.GetValue().has_value());
  EXPECT_EQ(none.GetName(), u"");
  none.SetValue(u"kept");
  EXPECT_EQ(none.GetValueOrEmpty(), u"kept");
}

// A menu with six element children in a fixed order: image, two actions, empty, mixed, cdata. The
// tests below rely on these positions, and each gets a freshly parsed document, so changes do not
// carry over.
class XmlMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(document_.LoadText(
        u"<menu><image normal=\"bg.gif\"/><action n=\"1\"/><action n=\"2\" rect=\"0,0\"/>"
        u"<empty/><mixed>abc<b/>def</mixed><cdata><![CDATA[x<y]]></cdata></menu>"));
    menu_ = document_.Root()->SelectNode(u"menu");
    ASSERT_TRUE(menu_.IsValid());
  }
  XmlDocument document_;
  XmlNode menu_;
};

TEST_F(XmlMenu, SelectionsAndLists) {
  XmlNodeList actions = menu_.SelectNodes(u"action");
  ASSERT_EQ(actions.Count(), 2);
  EXPECT_EQ(actions.Item(1).Attribute(u"n").GetValueOrEmpty(), u"2");
  // Valid indexes here are 0 and 1; one past the end and -1 both give an invalid node.
  EXPECT_FALSE(actions.Item(actions.Count()).IsValid());
  EXPECT_FALSE(actions.Item(-1).IsValid());
  EXPECT_EQ(menu_.SelectWithAttribute(u"action", u"rect").Attribute(u"n").GetValueOrEmpty(), u"2");
  EXPECT_EQ(menu_.SelectNode(u"image").Attribute(u"normal").GetValueOrEmpty(), u"bg.gif");

  EXPECT_FALSE(menu_.SelectNode(u"missing").IsValid());
  // An expression that cannot be parsed is answered like one that matches nothing.
  EXPECT_FALSE(menu_.SelectNode(u"action[").IsValid());
  EXPECT_EQ(menu_.SelectNodes(u"[").Count(), 0);
  XmlNode invalid;
  EXPECT_FALSE(invalid.SelectNode(u"action").IsValid());
  EXPECT_EQ(invalid.Children()->Count(), 0);
  EXPECT_EQ(invalid.GetName(), u"");
}

TEST_F(XmlMenu, TextIsTheFirstTextChild) {
  EXPECT_EQ(menu_.SelectNode(u"empty").GetText(), u"");
  // Text after the first child element is not joined on: abc, not abcdef.
  EXPECT_EQ(menu_.SelectNode(u"mixed").GetText(), u"abc");
  EXPECT_EQ(menu_.SelectNode(u"cdata").GetText(), u"x<y");
  // The menu has only elements as children, and the text inside them is not collected.
  EXPECT_EQ(menu_.GetText(), u"");
}

TEST_F(XmlMenu, AddAttributeReplacesWithAnEmptyOne) {
  XmlNode image = menu_.SelectNode(u"image");
  // The old bg.gif is gone: the attribute is present but empty.
  XmlAttribute added = image.AddAttribute(u"normal");
  EXPECT_EQ(added.GetName(), u"normal");
  EXPECT_EQ(ValueOf(added), std::u16string());
  EXPECT_EQ(image.GetXml(), u"<image normal=\"\"/>");
  // The value is given and read back unescaped; the entity appears only in the XML text.
  added.SetValue(u"a&b");
  EXPECT_EQ(image.Attribute(u"normal").GetValueOrEmpty(), u"a&b");
  EXPECT_EQ(image.GetXml(), u"<image normal=\"a&amp;b\"/>");
  // The document node cannot hold attributes, so the returned attribute has no value.
  EXPECT_FALSE(document_.Root()->AddAttribute(u"x").GetValue().has_value());
}

TEST_F(XmlMenu, ChildrenCacheFollowsAppendAndRemove) {
  XmlNodeList* children = menu_.Children();
  ASSERT_EQ(children->Count(), 6);
  // The list is kept by the node, so a second call returns the same pointer; after a change the
  // test asks again through Children() instead of reusing the old pointer.
  EXPECT_EQ(menu_.Children(), children);

  XmlNode added = menu_.AppendElement(u"action");
  EXPECT_EQ(menu_.Children()->Count(), 7);
  EXPECT_EQ(menu_.Children()->Item(6).GetName(), u"action");

  // Removing empty at index 3 moves mixed from 4 to 3.
  menu_.RemoveChild(menu_.SelectNode(u"empty"));
  ASSERT_EQ(menu_.Children()->Count(), 6);
  EXPECT_EQ(menu_.Children()->Item(3).GetName(), u"mixed");
  EXPECT_TRUE(menu_.RemoveChild(XmlNode()));

  // A copy starts with a cache of its own.
  XmlNode copy = menu_;
  EXPECT_NE(copy.Children(), menu_.Children());
  EXPECT_EQ(copy.Children()->Count(), 6);
}

TEST_F(XmlMenu, BuildingAndCloning) {
  XmlNode appended = menu_.AppendNameValue(u"speed", u"3 < 4", u"setting");
  EXPECT_EQ(appended.GetXml(), u"<setting name=\"speed\" value=\"3 &lt; 4\"/>");

  // A made element belongs to no parent until AppendChild places it, so a selection does not find
  // it yet.
  XmlNode made = menu_.CreateElement(u"extra");
  EXPECT_FALSE(menu_.SelectNode(u"extra").IsValid());
  made.AddAttribute(u"k").SetValue(u"v");
  XmlNode placed = menu_.AppendChild(made);
  EXPECT_EQ(menu_.SelectNode(u"extra").Attribute(u"k").GetValueOrEmpty(), u"v");
  EXPECT_EQ(placed.GetXml(), u"<extra k=\"v\"/>");

  // The clone takes the text and child elements with it, and a change to it does not reach the
  // source.
  XmlNode copy = menu_.SelectNode(u"mixed").Clone();
  EXPECT_EQ(copy.GetXml(), u"<mixed>abc<b/>def</mixed>");
  copy.AppendElement(u"c");
  EXPECT_EQ(menu_.SelectNode(u"mixed").GetXml(), u"<mixed>abc<b/>def</mixed>");

  // Moving an element already in the tree.
  menu_.AppendChild(menu_.SelectNode(u"image"));
  XmlNodeList* children = menu_.Children();
  EXPECT_EQ(children->Item(children->Count() - 1).GetName(), u"image");
}

// A handle keeps its own tree alive: kept still answers after LoadText puts a new tree in the
// document, and both kept and list answer after the document is destroyed.
TEST(XmlDocumentHandles, OutlivingTheDocumentDoesNoHarm) {
  XmlNode kept;
  XmlNodeList list;
  {
    XmlDocument document;
    ASSERT_TRUE(document.LoadText(u"<a><b x=\"1\"/></a>"));
    kept = document.Root()->SelectNode(u"a/b");
    list = document.Root()->SelectNodes(u"a/b");
    ASSERT_TRUE(document.LoadText(u"<c/>"));
    EXPECT_EQ(kept.Attribute(u"x").GetValueOrEmpty(), u"1");
    EXPECT_EQ(document.GetXml(), u"<c/>");
  }
  EXPECT_EQ(kept.Attribute(u"x").GetValueOrEmpty(), u"1");
  EXPECT_EQ(list.Item(0).GetName(), u"b");
}

class XmlDocumentFiles : public ::testing::Test {
 protected:
  testing_support::TempPhone phone_;
};

TEST_F(XmlDocumentFiles, LoadViaTextReadsLongLinesWhole) {
  std::u16string longValue(5000, u'x');
  // The value alone is 5715 bytes in UTF-8: 715 Cyrillic characters of two bytes and 4285 of one.
  // With mixed widths, a reader cutting at fixed byte counts could split a character.
  for (size_t i = 0; i < longValue.size(); i += 7) longValue[i] = u'\u0416';
  std::u16string text = u"<?xml version=\"1.0\"?>\r\n<menu>\r\n<image normal=\"" + longValue +
                        u"\"/>" + std::u16string(2000, u' ') + u"<action/></menu>\r\n";
  phone_.WriteHostFile("Program Files/menu.xml", os::ToUtf8(text));

  XmlDocument viaText;
  ASSERT_TRUE(viaText.LoadViaText(u"\\Program Files\\menu.xml"));
  XmlDocument whole;
  ASSERT_TRUE(whole.LoadText(text));
  EXPECT_EQ(viaText.GetXml(), whole.GetXml());
  EXPECT_EQ(viaText.Root()->SelectNode(u"menu/image").Attribute(u"normal").GetValueOrEmpty(),
            longValue);
  EXPECT_EQ(viaText.Path(), u"\\Program Files\\menu.xml");
}

// LoadViaText remembers a path only when the load succeeds, so good.xml stays after two failures.
// Load takes the new path even when parsing fails, as bad.xml shows.
TEST_F(XmlDocumentFiles, PathRememberedAsEachLoadSays) {
  phone_.WriteHostFile("good.xml", "<a/>");
  phone_.WriteHostFile("bad.xml", "<a>");
  XmlDocument document;
  ASSERT_TRUE(document.LoadViaText(u"\\good.xml"));
  EXPECT_FALSE(document.LoadViaText(u"\\bad.xml"));
  EXPECT_EQ(document.Path(), u"\\good.xml");
  EXPECT_FALSE(document.LoadViaText(u"\\missing.xml"));
  EXPECT_EQ(document.Path(), u"\\good.xml");

  EXPECT_FALSE(document.Load(u"\\bad.xml"));
  EXPECT_EQ(document.Path(), u"\\bad.xml");
  EXPECT_EQ(document.LastResult().status, xml::ParseStatus::kNotWellFormed);
  ASSERT_TRUE(document.Load(u"\\good.xml"));
  EXPECT_EQ(document.Path(), u"\\good.xml");
}

TEST_F(XmlDocumentFiles, SaveGoesToTheRememberedPath) {
  phone_.WriteHostFile("Wallpaper.xml", "<SlideShow><setup/></SlideShow>");
  XmlDocument document;
  ASSERT_TRUE(document.Load(u"\\Wallpaper.xml"));
  XmlNode show = document.Root()->SelectNode(u"SlideShow");
  show.RemoveChild(show.SelectNode(u"setup"));
  show.AppendElement(u"backgrounds")
      .AppendElement(u"background")
      .AddAttribute(u"image")
      .SetValue(u"\\My Documents\\a.jpg");
  ASSERT_TRUE(document.Save());

  XmlDocument again;
  ASSERT_TRUE(again.Load(u"\\Wallpaper.xml"));
  EXPECT_EQ(again.GetXml(), document.GetXml());
  EXPECT_EQ(again.Root()
                ->SelectNode(u"SlideShow/backgrounds/background")
                .Attribute(u"image")
                .GetValueOrEmpty(),
            u"\\My Documents\\a.jpg");

  XmlDocument unnamed;
  // LoadText sets no path, so Save has nowhere to write and returns false.
  ASSERT_TRUE(unnamed.LoadText(u"<a/>"));
  EXPECT_FALSE(unnamed.Save());
}

// Gives well-formed XML of the given depth, seven bytes a level, so a refusal cannot be blamed on
// broken markup.
std::string Nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<a>";
  for (int i = 0; i < depth; ++i) text += "</a>";
  return text;
}

TEST_F(XmlDocumentFiles, BadFilesLoadFalseBothWays) {
  struct BadFile {
    const char* name;
    // The length is passed explicitly where the bytes hold zeros, or the string would end at the
    // first one. The UTF-32 mark also starts with the same two bytes as the UTF-16 one.
    std::string bytes;
  };
  const BadFile files[] = {
      {"empty.xml", ""},
      {"broken.xml", "<a><b></a>"},
      {"nul.xml", std::string("<a>\0</a>", 8)},
      {"nul-after.xml", std::string("<a/>\0<b>", 8)},
      {"deep.xml", Nested(100000)},
      {"utf32.xml", std::string("\xFF\xFE\0\0<\0\0\0a\0\0\0/\0\0\0>\0\0\0", 20)},
  };
  for (const BadFile& file : files) {
    phone_.WriteHostFile(file.name, file.bytes);
    std::u16string path = u"\\" + os::FromUtf8(file.name);
    XmlDocument document;
    EXPECT_FALSE(document.Load(path)) << file.name;
    EXPECT_FALSE(document.LoadViaText(path)) << file.name;
    // Root() stays usable after failed loads and holds no element from the refused text.
    EXPECT_FALSE(document.Root()->SelectNode(u"a").IsValid()) << file.name;
  }
  XmlDocument document;
  EXPECT_FALSE(document.Load(u"\\missing.xml"));
  EXPECT_FALSE(document.LoadViaText(u"\\missing.xml"));
}

TEST_F(XmlDocumentFiles, Utf16WithMarkLoadsBothWays) {
  std::u16string text = u"<t>\u0422\u0435\u043c\u0430</t>";
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  phone_.WriteHostFile("t.xml", bytes);
  XmlDocument loaded, viaText;
  ASSERT_TRUE(loaded.Load(u"\\t.xml"));
  ASSERT_TRUE(viaText.LoadViaText(u"\\t.xml"));
  EXPECT_EQ(loaded.Root()->SelectNode(u"t").GetText(), u"\u0422\u0435\u043c\u0430");
  EXPECT_EQ(viaText.GetXml(), loaded.GetXml());
}

TEST_F(XmlDocumentFiles, LoadViaTextReadsEveryEncodingLoadReads) {
  const std::u16string title = u"\u0422\u0435\u043c\u0430 \u00ab1\u00bb";  // Тема «1»
  const std::u16string body =
      u"<menu><image normal=\"" + title + u".gif\"/><t>" + title + u"</t></menu>";
  // Writes the mark and then each unit in the chosen byte order, so that both orders come from one
  // text.
  auto utf16 = [](const std::u16string& text, bool big) {
    std::string bytes = big ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t c : text) {
      const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
      bytes += big ? hi : lo;
      bytes += big ? lo : hi;
    }
    return bytes;
  };
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"UTF-8", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + os::ToUtf8(body)},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + os::ToUtf8(body)},
      {"UTF-16, little end first", utf16(u"<?xml version=\"1.0\"?>" + body, false)},
      {"UTF-16, big end first", utf16(body, true)},
      {"declared windows-1251",
       "<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\r\n" + os::ToCp1251(body)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    phone_.WriteHostFile("Program Files/menu.xml", c.bytes);
    XmlDocument loaded, viaText;
    ASSERT_TRUE(loaded.Load(u"\\Program Files\\menu.xml"));
    ASSERT_TRUE(viaText.LoadViaText(u"\\Program Files\\menu.xml"));
    EXPECT_EQ(viaText.GetXml(), loaded.GetXml());
    XmlNode menu = viaText.Root()->SelectNode(u"menu");
    EXPECT_EQ(menu.SelectNode(u"t").GetText(), title);
    EXPECT_EQ(menu.SelectNode(u"image").Attribute(u"normal").GetValueOrEmpty(), title + u".gif");
  }
}

}  // namespace
