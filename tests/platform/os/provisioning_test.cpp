/*
 * Feeds provisioning documents to the processor and checks the registry values they leave behind.
 * A document is accepted whole or refused whole: on success the values appear under the Home key
 * and the result holds the processed document, on refusal the status is negative, the result is
 * empty and the registry is as before. To prove the latter, the tests copy the whole
 * HKEY_CURRENT_USER tree into a map before and after and compare the two. The last test checks the
 * same all-or-nothing rule directly on RegSetValues, the call that writes several values under one
 * key.
 */
#include "platform/os/provisioning.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/os/phone_database.h"
#include "platform/os/registry.h"
#include "platform/os/text.h"
#include "platform/xml/document.h"
#include "tests/support/temp_phone.h"

namespace {

constexpr std::u16string_view kHome = u"ControlPanel\\Home";

// Every key and value below HKEY_CURRENT_USER: "path" for a key,
// "path|name" for a value, mapped to its type and bytes.
using Snapshot = std::map<std::u16string, std::pair<uint32_t, std::vector<uint8_t>>>;

// Walks the tree depth first, entering a key's values before going down into its subkeys. Both
// loops count an index up until the call stops succeeding, so the tree must not change during the
// walk.
void Collect(const os::RegKey& key, const std::u16string& path, Snapshot& snapshot) {
  // Keys get an entry of their own, with type 0 and no bytes, so that a newly made key without
  // values still shows up as a difference.
  snapshot[path] = {};
  std::u16string name;
  uint32_t type = 0;
  std::vector<uint8_t> data;
  for (uint32_t i = 0; os::RegEnumValue(key, i, name, &type, &data) == os::kErrorSuccess; ++i)
    snapshot[path + u"|" + name] = {type, data};
  for (uint32_t i = 0; os::RegEnumKey(key, i, name) == os::kErrorSuccess; ++i) {
    os::RegKey child;
    ASSERT_EQ(os::RegOpenKey(key, name, child), os::kErrorSuccess);
    // The root's path is empty, so every path below it starts with a backslash, as in
    // "\ControlPanel\Home".
    Collect(child, path + u"\\" + name, snapshot);
  }
}

Snapshot TakeSnapshot() {
  Snapshot snapshot;
  Collect(os::kHkeyCurrentUser, u"", snapshot);
  return snapshot;
}

// The string value as stored: UTF-16 with its terminator, type 1.
std::vector<uint8_t> StringBytes(std::u16string_view text) {
  // One extra character, already zero, serves as the terminator: "x" takes 4 bytes and an empty
  // text takes 2.
  std::vector<uint8_t> bytes((text.size() + 1) * 2, 0);
  std::memcpy(bytes.data(), text.data(), text.size() * 2);
  return bytes;
}

// Creates the Home key when it is missing, so it can be the first write on a new phone.
void SetHomeValue(std::u16string_view name, std::u16string_view text) {
  os::RegKey key;
  ASSERT_EQ(os::RegCreateKey(os::kHkeyCurrentUser, kHome, key), os::kErrorSuccess);
  std::vector<uint8_t> bytes = StringBytes(text);
  ASSERT_EQ(
      os::RegSetValue(key, name, os::kRegSz, bytes.data(), static_cast<uint32_t>(bytes.size())),
      os::kErrorSuccess);
}

// The value's type and bytes; type 0 and nothing when missing.
std::pair<uint32_t, std::vector<uint8_t>> HomeValue(std::u16string_view name) {
  os::RegKey key;
  if (os::RegOpenKey(os::kHkeyCurrentUser, kHome, key) != os::kErrorSuccess) return {};
  uint32_t type = 0;
  uint32_t size = 0;
  // A null buffer asks only for type and size; the second call below then fetches the bytes into a
  // vector of that size.
  if (os::RegQueryValue(key, name, &type, nullptr, &size) != os::kErrorSuccess) return {};
  std::vector<uint8_t> bytes(size);
  os::RegQueryValue(key, name, &type, bytes.data(), &size);
  return {type, bytes};
}

// Puts the parms into the document as they are, without escaping. Callers must write markup
// characters as references themselves, and use this to slip in broken markup on purpose.
std::u16string HomeDocument(std::u16string_view parms) {
  return u"<wap-provisioningdoc><characteristic type=\"Home\">"
         u"<characteristic type=\"HKCU\\ControlPanel\\Home\">" +
         std::u16string(parms) + u"</characteristic></characteristic></wap-provisioningdoc>";
}

// Supplies the one flag value the tests expect to be accepted; cases about flags pass their own.
long Process(std::u16string_view document, os::ProvisioningResult& result,
             uint32_t flags = os::kCfgFlagProcess) {
  return os::ProcessProvisioningDocument(document, flags, result);
}

TEST(Provisioning, HomeParmsBecomeStringValues) {
  testing_support::TempPhone phone;
  // Mixes what a hand-written document may contain: a declaration, a comment, line breaks between
  // elements, an empty value, the optional datatype, and references by name, by hexadecimal and by
  // decimal number. &#x21; and &#33; are both character 33, so the stored text ends its name in
  // "!!".
  std::u16string document =
      u"<?xml version=\"1.0\"?>\n<!-- a scheme -->\n<wap-provisioningdoc version=\"1.0\">\n"
      u"  <characteristic type=\"Home\">\n"
      u"    <characteristic type=\"HKCU\\ControlPanel\\Home\">\n"
      u"      <parm name=\"Scheme\" value=\"\\Windows\\Осень &amp; зима&#x21;&#33;.home.xml\" />\n"
      u"      <parm name=\"ColorScheme\" value=\"\" datatype=\"string\"/>\n"
      u"      <parm name=\"BgImage\" value=\"\\Storage Card\\a&amp;b &lt;1&gt; "
      u"&quot;&apos;.jpg\"/>\n"
      u"    </characteristic>\n  </characteristic>\n</wap-provisioningdoc>\n";
  os::ProvisioningResult result;
  ASSERT_EQ(Process(document, result), os::kProvisioningOk);

  EXPECT_EQ(HomeValue(u"Scheme"),
            std::make_pair(os::kRegSz, StringBytes(u"\\Windows\\Осень & зима!!.home.xml")));
  EXPECT_EQ(HomeValue(u"ColorScheme"), std::make_pair(os::kRegSz, StringBytes(u"")));
  EXPECT_EQ(HomeValue(u"BgImage"),
            std::make_pair(os::kRegSz, StringBytes(u"\\Storage Card\\a&b <1> \"'.jpg")));

  // The answer is the processed document, owned by the caller until released.
  ASSERT_FALSE(result.empty());
  // Parsing the answer again shows that its text is well formed and that the special characters
  // were escaped when it was written out. Attribute values then compare equal to the decoded text.
  xml::Document answer;
  ASSERT_TRUE(answer.Parse(result.Text()));
  EXPECT_EQ(answer.DocumentElement().Name(), u"wap-provisioningdoc");
  EXPECT_EQ(answer.Root().SelectSingle(u"//parm[@name='BgImage']").FindAttribute(u"value").Value(),
            u"\\Storage Card\\a&b <1> \"'.jpg");
  // Release must leave an object that can still be asked for its text, which is then empty.
  result.Release();
  EXPECT_TRUE(result.empty());
  EXPECT_TRUE(result.Text().empty());
}

TEST(Provisioning, NamesOfKeyAndParmsIgnoreCaseAndLaterParmsWin) {
  testing_support::TempPhone phone;
  os::ProvisioningResult result;
  // Neither spelling in the document is the one expected in the registry, so the stored name
  // cannot have been copied from either parm. The empty Home characteristic at the end must not
  // undo the values set before it.
  std::u16string document =
      u"<wap-provisioningdoc><characteristic type=\"Home\">"
      u"<characteristic type=\"hkcu\\controlpanel\\HOME\">"
      u"<parm name=\"bgimage\" value=\"first\"/><parm name=\"BGIMAGE\" value=\"second\"/>"
      u"</characteristic></characteristic>"
      u"<characteristic type=\"Home\"/></wap-provisioningdoc>";
  ASSERT_EQ(Process(document, result), os::kProvisioningOk);
  Snapshot snapshot = TakeSnapshot();
  // Stored under the name's usual spelling, once.
  EXPECT_EQ(snapshot.count(u"\\ControlPanel\\Home|BgImage"), 1u);
  // The exact count also shows that the second spelling did not create a second key or value, as
  // snapshot keys are compared with letter case.
  EXPECT_EQ(snapshot.size(), 4u);  // the root, two keys, one value
  EXPECT_EQ(HomeValue(u"BgImage").second, StringBytes(u"second"));
}

TEST(Provisioning, DocumentWithoutSettingsChangesNothing) {
  testing_support::TempPhone phone;
  Snapshot before = TakeSnapshot();
  for (std::u16string_view document : {u"<wap-provisioningdoc/>",
                                       u"<wap-provisioningdoc><characteristic type=\"Home\"/>"
                                       u"</wap-provisioningdoc>"}) {
    os::ProvisioningResult result;
    EXPECT_EQ(Process(document, result), os::kProvisioningOk);
    // Even a document that sets nothing gets an answer, so an empty result means refusal and not
    // "nothing to do".
    EXPECT_FALSE(result.empty());
  }
  EXPECT_EQ(TakeSnapshot(), before);
}

TEST(Provisioning, RefusedDocumentsChangeNothing) {
  // Goes in front of the faulty part in many cases. A processor that wrote values while still
  // reading would store this one before meeting the fault, and the snapshots would differ.
  const std::u16string kValid = u"<parm name=\"Scheme\" value=\"\\Windows\\new.home.xml\"/>";
  std::u16string deep = u"<wap-provisioningdoc>";
  // Forty elements are opened and forty closed, so the text is well formed and cannot be refused
  // for its syntax.
  for (int i = 0; i < 40; ++i) deep += u"<characteristic type=\"Home\">";
  for (int i = 0; i < 40; ++i) deep += u"</characteristic>";
  deep += u"</wap-provisioningdoc>";
  // The comment's text alone is as long as the limit, so the markup around it pushes the document
  // over. A comment sets nothing, which leaves size as the only fault.
  std::u16string huge =
      HomeDocument(kValid + u"<!--" + std::u16string(os::kMaxProvisioningLength, u'x') + u"-->");

  struct Case {
    const char* what;
    std::u16string document;
    long status;
    // Most cases leave this out and get the normal flag; a fourth initializer replaces it.
    uint32_t flags = os::kCfgFlagProcess;
  };
  // Two cases cut the helper's text at fixed places, so a change to HomeDocument or kValid has to
  // keep them in step. The opening tag <wap-provisioningdoc> is 21 characters long, hence
  // substr(21) drops exactly that tag. The three opening tags take 21 + 28 + 46 = 95 characters,
  // so substr(0, 120) stops 25 characters into kValid, just after the word "value". The decimal
  // reference 55296 is 0xD800, a surrogate without its partner.
  const Case cases[] = {
      {"empty text", u"", os::kProvisioningNotWellFormed},
      {"not XML", u"Scheme=\\Windows\\new.home.xml", os::kProvisioningNotWellFormed},
      {"cut short", HomeDocument(kValid).substr(0, 120), os::kProvisioningNotWellFormed},
      {"a stray ampersand", HomeDocument(u"<parm name=\"BgImage\" value=\"a&b.jpg\"/>"),
       os::kProvisioningNotWellFormed},
      {"another document element", u"<provisioningdoc/>", os::kProvisioningNotWellFormed},
      {"too deep", deep, os::kProvisioningTooDeep},
      {"too large", huge, os::kProvisioningTooLarge},
      {"no process flag", HomeDocument(kValid), os::kProvisioningBadFlags, 0},
      {"another flag", HomeDocument(kValid), os::kProvisioningBadFlags, 2},
      {"the package installer's characteristic",
       u"<wap-provisioningdoc><characteristic type=\"Install\">"
       u"<parm name=\"InstallPhase\" value=\"install\"/></characteristic></wap-provisioningdoc>",
       os::kProvisioningUnknownType},
      {"a known one after an unknown one",
       u"<wap-provisioningdoc><characteristic type=\"Registry\"/>" +
           HomeDocument(kValid).substr(21),
       os::kProvisioningUnknownType},
      {"another key",
       u"<wap-provisioningdoc><characteristic type=\"Home\">"
       u"<characteristic type=\"HKCU\\ControlPanel\\Sounds\"><parm name=\"Scheme\" value=\"x\"/>"
       u"</characteristic></characteristic></wap-provisioningdoc>",
       os::kProvisioningUnknownType},
      {"a key below the key", HomeDocument(kValid + u"<characteristic type=\"Sub\"/>"),
       os::kProvisioningUnknownType},
      {"a characteristic without a type",
       u"<wap-provisioningdoc><characteristic/></wap-provisioningdoc>",
       os::kProvisioningUnknownType},
      {"an unknown parm after a known one",
       HomeDocument(kValid + u"<parm name=\"Wallpaper\" value=\"x\"/>"),
       os::kProvisioningUnknownParm},
      {"a parm without a name", HomeDocument(kValid + u"<parm value=\"x\"/>"),
       os::kProvisioningUnknownParm},
      {"a parm of the Home characteristic itself",
       u"<wap-provisioningdoc><characteristic type=\"Home\"><parm name=\"Scheme\" value=\"x\"/>"
       u"</characteristic></wap-provisioningdoc>",
       os::kProvisioningUnknownParm},
      {"a parm without a value", HomeDocument(kValid + u"<parm name=\"BgImage\"/>"),
       os::kProvisioningBadValue},
      {"a number where a string goes",
       HomeDocument(kValid + u"<parm name=\"BgImage\" value=\"1\" datatype=\"integer\"/>"),
       os::kProvisioningBadValue},
      {"a reference to the zero character",
       HomeDocument(kValid + u"<parm name=\"BgImage\" value=\"a&#x00;b\"/>"),
       os::kProvisioningNotWellFormed},
      {"a reference to half a character",
       HomeDocument(kValid + u"<parm name=\"BgImage\" value=\"&#55296;\"/>"),
       os::kProvisioningNotWellFormed},
      {"an entity of its own",
       u"<!DOCTYPE wap-provisioningdoc [<!ENTITY e \"x\">]>" +
           HomeDocument(kValid + u"<parm name=\"BgImage\" value=\"&e;\"/>"),
       os::kProvisioningUnknownElement},
      {"an unknown reference", HomeDocument(kValid + u"<parm name=\"BgImage\" value=\"&e;\"/>"),
       os::kProvisioningNotWellFormed},
      {"a control character", HomeDocument(kValid + u"<parm name=\"BgImage\" value=\"a\x01\"/>"),
       os::kProvisioningNotWellFormed},
      {"half a character", HomeDocument(kValid + u"<parm name=\"BgImage\" value=\"\xD800\"/>"),
       os::kProvisioningNotWellFormed},
      {"a repeated attribute",
       HomeDocument(kValid + u"<parm name=\"BgImage\" value=\"a\" value=\"b\"/>"),
       os::kProvisioningNotWellFormed},
      {"a stray less-than", HomeDocument(kValid + u"<parm name=\"BgImage\" value=\"a<b\"/>"),
       os::kProvisioningNotWellFormed},
      {"a stray ampersand in text", u"<wap-provisioningdoc>a & b</wap-provisioningdoc>",
       os::kProvisioningNotWellFormed},
      {"an attribute the phone would ignore",
       HomeDocument(kValid + u"<parm name=\"BgImage\" value=\"\" translation=\"install\"/>"),
       os::kProvisioningUnknownElement},
      {"a query", HomeDocument(kValid + u"<parm-query name=\"BgImage\"/>"),
       os::kProvisioningUnknownElement},
      {"text in a parm", HomeDocument(kValid + u"<parm name=\"BgImage\" value=\"\">x</parm>"),
       os::kProvisioningUnknownElement},
      {"text in the document", u"<wap-provisioningdoc>hello</wap-provisioningdoc>",
       os::kProvisioningUnknownElement},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case gets its own phone with an old scheme already set, so both a changed value and an
    // added one would be noticed.
    testing_support::TempPhone phone;
    SetHomeValue(u"Scheme", u"\\Windows\\old.home.xml");
    Snapshot before = TakeSnapshot();
    os::ProvisioningResult result;
    long status = Process(c.document, result, c.flags);
    // Callers may test the sign alone, so each refusal has to be negative besides being the right
    // one.
    EXPECT_LT(status, 0);
    EXPECT_EQ(status, c.status);
    EXPECT_TRUE(result.empty());
    EXPECT_EQ(TakeSnapshot(), before);
  }
}

TEST(Provisioning, RefusalEmptiesAnEarlierAnswer) {
  testing_support::TempPhone phone;
  os::ProvisioningResult result;
  ASSERT_EQ(Process(u"<wap-provisioningdoc/>", result), os::kProvisioningOk);
  ASSERT_FALSE(result.empty());
  // Reuses the filled result on purpose: if the old answer survived, a caller could take it for
  // the answer to the refused document.
  EXPECT_LT(Process(u"<broken", result), 0);
  EXPECT_TRUE(result.empty());
}

TEST(Provisioning, RegistryThatCannotBeWrittenIsAFailure) {
  testing_support::TempPhone phone;
  // Replaces the database with bytes that are not one. The document itself is faultless, so the
  // failure can only come from storing it.
  phone.WriteHostFile(".phone/phone.db", std::string(4096, 'x'));
  os::ProvisioningResult result;
  EXPECT_EQ(Process(HomeDocument(u"<parm name=\"BgImage\" value=\"x\"/>"), result),
            os::kProvisioningWriteFailed);
  EXPECT_TRUE(result.empty());
}

TEST(RegSetValues, AllOrNothing) {
  testing_support::TempPhone phone;
  std::vector<os::RegValueWrite> values = {
      {u"One", os::kRegSz, StringBytes(u"1")},
      {u"Two", os::kRegDword, {2, 0, 0, 0}},
  };
  // Neither A nor B exists yet; the call makes the whole path along with the values.
  ASSERT_EQ(os::RegSetValues(os::kHkeyCurrentUser, u"A\\B", values), os::kErrorSuccess);
  os::RegKey key;
  ASSERT_EQ(os::RegOpenKey(os::kHkeyCurrentUser, u"a\\b", key), os::kErrorSuccess);
  uint32_t number = 0;
  // Must hold the buffer's capacity in bytes before the query, which stores the value's real size
  // in it.
  uint32_t size = sizeof(number);
  EXPECT_EQ(os::RegQueryValue(key, u"two", nullptr, &number, &size), os::kErrorSuccess);
  // The bytes 2, 0, 0, 0 read as the number 2 because the lowest byte comes first on a
  // little-endian host.
  EXPECT_EQ(number, 2u);

  // One bad value refuses the whole write, and no key is made for it.
  Snapshot before = TakeSnapshot();
  // The good value stands first, so writing one by one would have stored it before the second is
  // refused for a name one character too long.
  std::vector<os::RegValueWrite> bad = {
      {u"Three", os::kRegSz, StringBytes(u"3")},
      {std::u16string(os::kMaxValueNameLength + 1, u'n'), os::kRegSz, {}},
  };
  EXPECT_EQ(os::RegSetValues(os::kHkeyCurrentUser, u"C", bad), os::kErrorInvalidParameter);
  // The values are fine here, but the path has an empty part between its two backslashes.
  EXPECT_EQ(os::RegSetValues(os::kHkeyCurrentUser, u"C\\\\D", values), os::kErrorInvalidParameter);
  // A default-constructed key refers to nothing, which gives a different error from a bad path or
  // value.
  EXPECT_EQ(os::RegSetValues(os::RegKey(), u"C", values), os::kErrorInvalidHandle);
  EXPECT_EQ(TakeSnapshot(), before);
}

}  // namespace
