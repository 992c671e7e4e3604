/*
 * Checks parsing, selecting, editing, cloning and saving of XML documents. Parsing is tried from
 * UTF-8 text, raw bytes, wide strings and phone files, and a failure must give a status and leave
 * no document element. The XmlTree tests start from one small parsed tree and change it through
 * node handles. The XmlFiles tests work on a temporary phone and compare the bytes on the host
 * side, including the temporary files that interrupted saves leave behind.
 */
#include "platform/xml/document.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/os/file.h"
#include "platform/os/find_file.h"
#include "platform/os/text.h"
#include "tests/support/temp_phone.h"

namespace {

using xml::Document;
using xml::Node;
using xml::NodeType;
using xml::ParseStatus;

// Each level takes 7 characters, 3 for the start tag and 4 for the end tag. Nested(2) gives
// <a><a></a></a>.
std::string Nested(int depth) {
  std::string text;
  text.reserve(static_cast<size_t>(depth) * 7);
  for (int i = 0; i < depth; ++i) text += "<a>";
  for (int i = 0; i < depth; ++i) text += "</a>";
  return text;
}

struct ParseCase {
  const char* label;
  std::string text;
  ParseStatus status;
};

TEST(XmlDocumentParse, StatusOfEachKindOfInput) {
  // The texts with a NUL are built with explicit lengths, 10 and 5, because a plain literal would
  // be cut at the first NUL and the parser would never see it.
  const ParseCase cases[] = {
      {"well formed", "<a x='1'><b/>text</a>", ParseStatus::kOk},
      {"empty", "", ParseStatus::kNoDocumentElement},
      {"only a comment", "<!-- c -->", ParseStatus::kNoDocumentElement},
      {"unclosed", "<a><b></a>", ParseStatus::kNotWellFormed},
      {"bad attribute", "<a x=1/>", ParseStatus::kNotWellFormed},
      {"NUL inside", std::string("<a>x\0y</a>", 10), ParseStatus::kNulCharacter},
      {"NUL after the end", std::string("<a/>\0", 5), ParseStatus::kNulCharacter},
      {"deepest allowed", Nested(xml::kMaxDepth), ParseStatus::kOk},
      {"one level too deep", Nested(xml::kMaxDepth + 1), ParseStatus::kTooDeep},
      {"100,000 levels", Nested(100000), ParseStatus::kTooDeep},
  };
  for (const ParseCase& c : cases) {
    Document document;
    xml::ParseResult result = document.ParseUtf8(c.text);
    EXPECT_EQ(result.status, c.status) << c.label << ": " << result.description;
    // A failed parse must not leave a partly built tree behind.
    if (!result.ok()) {
      EXPECT_FALSE(document.DocumentElement().IsValid()) << c.label;
    }
  }
}

// `depth` elements opened by `open` and closed by "</a>", with `first`
// inside the outermost one, `last` inside the innermost one and `prolog`
// before them all.
std::string Chain(int depth, std::string_view prolog, std::string_view open, std::string_view first,
                  std::string_view last) {
  // For example, depth 2 with open "<a>", first "x" and last "y" gives <a>x<a>y</a></a>.
  std::string text(prolog);
  for (int i = 0; i < depth; ++i) {
    text += open;
    if (i == 0) text += first;
  }
  text += last;
  for (int i = 0; i < depth; ++i) text += "</a>";
  return text;
}

TEST(XmlDocumentParse, DepthLimitHoldsWhateverTheMarkupHolds) {
  struct Case {
    const char* label;
    const char* prolog;
    const char* open;
    const char* first;
    const char* last;  // a node one level below the innermost element
  };
  // Each hides end tags, or a self-closing look, where they close nothing,
  // or start tags where they are easily taken for something else.
  const Case cases[] = {
      {"plain", "", "<a>", "", ""},
      {"text at the bottom", "", "<a>", "", "text"},
      {"end tags in double-quoted values", "", "<a v=\"/></a></a>\">", "", ""},
      {"end tags in single-quoted values", "", "<a v='/></a></a>'>", "", ""},
      {"both kinds of quotes", "", "<a v=\"'/>\" w='\"</a>'>", "", ""},
      {"end tags in a comment", "", "<a>", "<!--</a></a></a>-->", ""},
      {"end tags in CDATA", "", "<a>", "<![CDATA[</a></a></a>]]>", ""},
      {"end tags in an instruction", "", "<a>", "<?pi </a></a></a>?>", ""},
      {"a declaration", "<?xml version=\"1.0\"?>", "<a>", "", ""},
      // The parser ends this declaration at its "/>", not at the first "?>",
      // which only comes at the bottom.
      {"a declaration closed by \"/>\"", "<?xml version=\"1.0\"/>", "<a>", "", "<?pi x?><?pi y?>"},
      {"a document type", "<!DOCTYPE a>", "<a>", "", ""},
  };
  for (const Case& c : cases) {
    // Trying the limit and one level more catches a depth count that is too high as well as one
    // that is too low.
    for (int deepest : {xml::kMaxDepth, xml::kMaxDepth + 1}) {
      // A non-empty last adds a node one level below the innermost element, so one element fewer
      // is opened to reach the same depth.
      const int elements = deepest - (*c.last ? 1 : 0);
      Document document;
      const ParseStatus expected =
          deepest <= xml::kMaxDepth ? ParseStatus::kOk : ParseStatus::kTooDeep;
      const std::string text = Chain(elements, c.prolog, c.open, c.first, c.last);
      EXPECT_EQ(document.ParseUtf8(text).status, expected) << c.label << " at depth " << deepest;
    }
  }
}

TEST(XmlDocumentParse, FailureSaysWhere) {
  Document document;
  xml::ParseResult result = document.ParseUtf8("<a>\n  <b>\n</a>");
  ASSERT_EQ(result.status, ParseStatus::kNotWellFormed);
  // The fault shows at </a> on the third line, where </b> was due; lines count from 1.
  EXPECT_EQ(result.line, 3);
  EXPECT_GT(result.offset, 0);
  EXPECT_FALSE(result.description.empty());

  // Seven bytes with the NUL at index 6. The offset counts from 0, while line and column count
  // from 1: after the line break come a, b and then the NUL in column 3.
  result = document.ParseUtf8(std::string("<a>\nab\0", 7));
  EXPECT_EQ(result.status, ParseStatus::kNulCharacter);
  EXPECT_EQ(result.offset, 6);
  EXPECT_EQ(result.line, 2);
  EXPECT_EQ(result.column, 3);
}

struct EncodingCase {
  const char* label;
  std::string bytes;
  bool ok;
};

// Writes the byte order mark and then each unit byte by byte, so the result does not depend on the
// host's own byte order. U+0422 becomes 22 04 in little endian and 04 22 in big endian.
std::string Utf16(const std::u16string& text, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t c : text) {
    char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
    bytes += bigEndian ? hi : lo;
    bytes += bigEndian ? lo : hi;
  }
  return bytes;
}

TEST(XmlDocumentParse, EncodingsTheBytesTell) {
  const std::u16string word = u"\u0422\u0435\u043c\u0430";  // Тема
  // All the inputs marked true hold the same word in different bytes, so one comparison serves
  // them all. The last is <t/> in little-endian UTF-16 without a mark; it must be refused, not
  // guessed at.
  const EncodingCase cases[] = {
      {"UTF-8", "<t>\xD0\xA2\xD0\xB5\xD0\xBC\xD0\xB0</t>", true},
      {"UTF-8 with mark", "\xEF\xBB\xBF<t>\xD0\xA2\xD0\xB5\xD0\xBC\xD0\xB0</t>", true},
      {"UTF-16 little endian",
       Utf16(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><t>" + word + u"</t>", false), true},
      {"UTF-16 big endian", Utf16(u"<t>" + word + u"</t>", true), true},
      {"windows-1251 by declaration",
       "<?xml version='1.0' encoding='Windows-1251'?><t>\xD2\xE5\xEC\xE0</t>", true},
      {"UTF-16 without a mark", std::string("<\0t\0/\0>\0", 8), false},
  };
  for (const EncodingCase& c : cases) {
    Document document;
    xml::ParseResult result = document.ParseBytes(c.bytes);
    EXPECT_EQ(result.ok(), c.ok) << c.label << ": " << result.description;
    if (c.ok) {
      EXPECT_EQ(document.DocumentElement().FirstText().Value(), word) << c.label;
    }
  }

  // Kept apart from the table because ISO-8859-1 has no Cyrillic letters and cannot hold the
  // common word.
  Document latin;
  ASSERT_TRUE(latin.ParseBytes("<?xml version='1.0' encoding='ISO-8859-1'?><t>caf\xE9</t>"));
  EXPECT_EQ(latin.DocumentElement().FirstText().Value(), u"caf\u00e9");
}

// A new fixture is made for each test, so a test may change the tree freely. home_ is a handle
// into document_ and is of use only while that tree stands.
class XmlTree : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(document_.Parse(
        u"<?xml version=\"1.0\"?><!-- top --><home><title lang=\"en\">Blue</title>"
        u"<title lang=\"ru\">\u0421\u0438\u043d\u044f\u044f</title><plugin id=\"a\">one<b/>two"
        u"</plugin><plugin id=\"b\"/></home>"));
    home_ = document_.DocumentElement();
  }
  Document document_;
  Node home_;
};

TEST_F(XmlTree, SelectsWithChildStepsTextTestsAndPredicates) {
  // The root is the document node above the top element, so home is a child step from it.
  EXPECT_EQ(document_.Root().SelectSingle(u"home"), home_);
  EXPECT_EQ(home_.SelectSingle(u"title[@lang=\"ru\"]").FirstText().Value(),
            u"\u0421\u0438\u043d\u044f\u044f");
  EXPECT_EQ(home_.SelectSingle(u"plugin[@id='a']/text()").Value(), u"one");
  EXPECT_EQ(home_.SelectAll(u"plugin").size(), 2u);
  // Both text nodes come from plugin a, whose text is split by the b element; plugin b has none.
  EXPECT_EQ(home_.SelectAll(u"plugin/text()").size(), 2u);
  EXPECT_FALSE(home_.SelectSingle(u"plugin[@id='c']").IsValid());
}

TEST_F(XmlTree, ExpressionsThatSelectNoNodesGiveNothing) {
  // The list mixes broken syntax, expressions that give a number, attribute selections and an
  // unknown function. Callers get the same empty answer for each and need no error handling.
  for (const char16_t* expression :
       {u"plugin[", u"///", u"1 + 1", u"count(plugin)", u"@id", u"plugin/@id", u"", u"f(x)"}) {
    EXPECT_FALSE(home_.SelectSingle(expression).IsValid()) << os::ToUtf8(expression);
    EXPECT_TRUE(home_.SelectAll(expression).empty()) << os::ToUtf8(expression);
  }
  EXPECT_TRUE(Node().SelectAll(u"plugin").empty());
}

TEST_F(XmlTree, NamesTypesAndChildren) {
  // The declaration and the comment are children of the document node beside the top element.
  xml::NodeList top = document_.Root().Children();
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[0].Type(), NodeType::kDeclaration);
  EXPECT_EQ(top[1].Name(), u"#comment");
  EXPECT_EQ(top[1].Value(), u" top ");
  EXPECT_EQ(top[2].Name(), u"home");
  EXPECT_EQ(document_.Root().Name(), u"#document");
  EXPECT_FALSE(document_.Root().HasAttributes());

  Node plugin = home_.SelectSingle(u"plugin");
  xml::NodeList children = plugin.Children();
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[0].Name(), u"#text");
  EXPECT_EQ(children[1].Name(), u"b");
  EXPECT_EQ(children[1].Parent(), plugin);
  // The b element exists but has no attribute x. Asking for an empty value does not match a
  // missing attribute.
  EXPECT_EQ(plugin.FindChild(u"b", u"x", u"").IsValid(), false);
  EXPECT_EQ(home_.FindChild(u"plugin", u"id", u"b"), home_.SelectSingle(u"plugin[@id='b']"));
}

TEST_F(XmlTree, AttributesAreResetInPlace) {
  Node plugin = home_.SelectSingle(u"plugin");
  // x does not exist yet, so it is created after id. Resetting the existing id only empties it and
  // keeps its place, hence the order checked below.
  plugin.ResetAttribute(u"x").SetValue(u"1 < 2 & \"3\"");
  xml::Attribute id = plugin.ResetAttribute(u"id");
  EXPECT_EQ(id.Value(), u"");
  std::vector<xml::Attribute> attributes = plugin.Attributes();
  ASSERT_EQ(attributes.size(), 2u);
  EXPECT_EQ(attributes[0].Name(), u"id");
  EXPECT_EQ(attributes[1].Value(), u"1 < 2 & \"3\"");
  // Values are held as plain text; the escapes for <, & and the quote appear only in the written
  // XML.
  EXPECT_EQ(plugin.Xml(),
            u"<plugin id=\"\" x=\"1 &lt; 2 &amp; &quot;3&quot;\">one<b/>two</plugin>");
  EXPECT_FALSE(Node().ResetAttribute(u"x").IsValid());
  EXPECT_FALSE(document_.Root().ResetAttribute(u"x").IsValid());
}

TEST_F(XmlTree, AppendMovesWithinTheTreeAndCopiesDetachedNodes) {
  Node first = home_.SelectSingle(u"plugin[@id='a']");
  Node second = home_.SelectSingle(u"plugin[@id='b']");
  // The same node comes back, moved and not copied, so home has only one plugin child left.
  EXPECT_EQ(second.AppendChild(first), first);
  EXPECT_EQ(home_.SelectAll(u"plugin").size(), 1u);
  EXPECT_EQ(first.Parent(), second);
  // Into its own subtree: refused, tree unchanged.
  EXPECT_FALSE(first.AppendChild(second).IsValid());
  EXPECT_EQ(first.Parent(), second);

  Node made = document_.CreateElement(u"mru");
  made.ResetAttribute(u"x").SetValue(u"2");
  EXPECT_FALSE(made.Parent().Type() == NodeType::kElement);
  // The checks go on with the returned node, not with made: a caller should use what AppendChild
  // gives back.
  Node placed = home_.AppendChild(made);
  ASSERT_TRUE(placed.IsValid());
  EXPECT_EQ(placed.Parent(), home_);
  EXPECT_EQ(placed.FindAttribute(u"x").Value(), u"2");

  // At this point second contains first, so the copy holds a nested plugin of its own. Changing
  // that one must leave the original id at a.
  Node copy = document_.Clone(second);
  copy.SelectSingle(u"plugin").ResetAttribute(u"id").SetValue(u"changed");
  EXPECT_EQ(first.FindAttribute(u"id").Value(), u"a");
  EXPECT_EQ(copy.Xml(), u"<plugin id=\"b\"><plugin id=\"changed\">one<b/>two</plugin></plugin>");

  EXPECT_TRUE(home_.RemoveChild(second));
  // Once removed, second no longer hangs below home, and whatever its parent is now, it is no
  // child of home either.
  EXPECT_FALSE(home_.RemoveChild(second.Parent()));
  EXPECT_TRUE(home_.SelectAll(u"plugin").empty());
}

TEST(XmlDocumentClone, DeepChainsNeedNoStack) {
  Document document;
  // The r element takes one level itself, so kMaxDepth - 1 below it make the deepest text that
  // still parses.
  ASSERT_TRUE(document.ParseUtf8("<r>" + Nested(xml::kMaxDepth - 1) + "</r>"));
  Node copy = document.Clone(document.DocumentElement());
  EXPECT_EQ(copy.Xml(), document.DocumentElement().Xml());
  // Hanging the copy below r makes the tree one level deeper than the parser would accept: the
  // limit is on parsing, not on building.
  Node appended = document.DocumentElement().AppendChild(copy);
  EXPECT_TRUE(appended.IsValid());
}

class XmlFiles : public ::testing::Test {
 protected:
  testing_support::TempPhone phone_;
};

TEST_F(XmlFiles, LoadsAndSavesPhoneFiles) {
  phone_.WriteHostFile("Windows/a.xml",
                       "<?xml version='1.0' encoding='windows-1251'?>"
                       "<a><b>\xD2</b></a>");
  Document document;
  ASSERT_TRUE(document.Load(u"\\Windows\\a.xml"));
  document.DocumentElement().AppendElement(u"c");
  // Another spelling of the same path must write the existing file, since phone paths ignore case.
  ASSERT_TRUE(document.Save(u"\\windows\\A.xml"));
  std::string saved = phone_.ReadHostFile("Windows/a.xml");
  // Written as UTF-8, and the declaration says so.
  EXPECT_NE(saved.find("encoding=\"UTF-8\""), std::string::npos) << saved;
  // The byte D2 of windows-1251 is written as the two UTF-8 bytes D0 A2.
  EXPECT_NE(saved.find("<b>\xD0\xA2</b>"), std::string::npos) << saved;

  Document again;
  ASSERT_TRUE(again.Load(u"\\Windows\\a.xml"));
  EXPECT_EQ(again.Xml(), document.Xml());
  ASSERT_TRUE(again.Save(u"\\Windows\\a.xml"));
  // Loading and saving without a change gives the same bytes, so repeated saves do not alter the
  // file.
  EXPECT_EQ(phone_.ReadHostFile("Windows/a.xml"), saved);

  // A failed load also drops the document that was held before.
  EXPECT_EQ(again.Load(u"\\Windows\\missing.xml").status, ParseStatus::kFileNotFound);
  EXPECT_FALSE(again.DocumentElement().IsValid());
}

TEST_F(XmlFiles, SaveRefusesWhatWouldLoseTheFile) {
  phone_.WriteHostFile("keep.xml", "<old/>");
  Document document;
  ASSERT_TRUE(document.ParseUtf8("<new/>"));
  ASSERT_TRUE(os::SetFileAttributes(u"\\keep.xml", os::kAttrReadOnly));
  EXPECT_FALSE(document.Save(u"\\keep.xml"));
  // Replaces the read-only attribute by the hidden one. A hidden file can be saved over, and the
  // attribute must still be there afterwards.
  ASSERT_TRUE(os::SetFileAttributes(u"\\keep.xml", os::kAttrHidden));

  Document empty;
  EXPECT_FALSE(empty.Save(u"\\keep.xml"));
  EXPECT_FALSE(document.Save(u"\\no such folder\\keep.xml"));
  EXPECT_FALSE(document.Save(u"relative.xml"));
  // Checked after all four refusals, so none of them may have touched the file.
  EXPECT_EQ(phone_.ReadHostFile("keep.xml"), "<old/>");

  ASSERT_TRUE(document.Save(u"\\keep.xml"));
  // The saved form has a space before the slash and a final line break, unlike what Xml() returns
  // for an empty element.
  EXPECT_EQ(phone_.ReadHostFile("keep.xml"), "<new />\n");
  EXPECT_EQ(os::GetFileAttributes(u"\\keep.xml"), os::kAttrHidden);
}

TEST_F(XmlFiles, FiftyMegabytesLoad) {
  std::string big = "<home>";
  const std::string plugin =
      "<plugin height=\"20\"><format visible=\"true\"/><Property Name=\"a\" Value=\"b\"/></plugin>";
  while (big.size() < 50u << 20) big += plugin;
  big += "</home>";
  phone_.WriteHostFile("big.xml", big);
  // 13 is the length of <home> and </home> together, 6 and 7. What remains is whole plugin texts,
  // so the division is exact.
  size_t plugins = (big.size() - 13) / plugin.size();
  big.clear();
  // clear alone keeps the buffer; this asks for the 50 MB to be given back before the document is
  // loaded.
  big.shrink_to_fit();

  Document document;
  ASSERT_TRUE(document.Load(u"\\big.xml"));
  EXPECT_EQ(document.DocumentElement().SelectAll(u"plugin").size(), plugins);
}

// A process that has ended, for the saves it "left behind".
int EndedProcessId() {
  // The child leaves through _exit so that it does not run the test program's exit handlers or
  // flush its copied buffers. Waiting for it matters: until then it would remain as a zombie whose
  // id still counts as a process.
  pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return static_cast<int>(child);
}

std::vector<std::u16string> Listed(std::u16string_view pattern) {
  std::vector<std::u16string> names;
  os::FindFile find(pattern);
  os::FindData data;
  while (find.Next(data)) names.push_back(data.name);
  return names;
}

// The temporaries of saves cut short are never listed, and go the next time
// their file is loaded or saved; a running saver's temporary stays, and so
// do another file's and the user's own look-alikes.
TEST_F(XmlFiles, TemporariesOfInterruptedSavesGoAtTheNextLoadOrSave) {
  const std::string dead = std::to_string(EndedProcessId());
  const std::string alive = std::to_string(getpid());
  for (const char* operation : {"load", "save"}) {
    SCOPED_TRACE(operation);
    phone_.WriteHostFile("Windows/a.xml", "<a/>");
    // A temporary is named after its file, then .~, the saver's process id, a dash and a number.
    // The second name is in capitals because case must not matter here either.
    const std::string stale[] = {"Windows/a.xml.~" + dead + "-0", "Windows/A.XML.~" + dead + "-17"};
    // In order: the saver is still running, the file is another one, there is no process id, and
    // the number after the dash is missing.
    const std::string kept[] = {"Windows/a.xml.~" + alive + "-999", "Windows/b.xml.~" + dead + "-0",
                                "Windows/a.xml.~notes", "Windows/a.xml.~" + dead + "-"};
    for (const std::string& name : stale) phone_.WriteHostFile(name, "<half");
    for (const std::string& name : kept) phone_.WriteHostFile(name, "<kept/>");
    // Only two of the four kept files are listed. Those of the running saver and of b.xml have the
    // full form of a temporary and stay hidden, even though they are not removed.
    EXPECT_EQ(Listed(u"\\Windows\\*"),
              (std::vector<std::u16string>{u"a.xml", u"a.xml.~" + os::FromUtf8(dead) + u"-",
                                           u"a.xml.~notes"}));

    Document document;
    if (std::string(operation) == "load") {
      ASSERT_TRUE(document.Load(u"\\Windows\\a.xml"));
    } else {
      ASSERT_TRUE(document.ParseUtf8("<new/>"));
      ASSERT_TRUE(document.Save(u"\\Windows\\a.xml"));
    }
    // Looks on the host directly, because a phone listing would hide these names whether or not
    // they still exist.
    for (const std::string& name : stale)
      EXPECT_EQ(access(phone_.Host(name).c_str(), F_OK), -1) << name;
    for (const std::string& name : kept) EXPECT_EQ(phone_.ReadHostFile(name), "<kept/>") << name;
    for (const std::string& name : kept) std::remove(phone_.Host(name).c_str());
  }
}

}  // namespace
