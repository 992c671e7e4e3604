#include "platform/os/provisioning.h"

#include <array>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/os/registry.h"
#include "platform/os/text.h"
#include "platform/xml/document.h"

namespace os {

namespace {

constexpr std::u16string_view kDocumentElement = u"wap-provisioningdoc";
constexpr std::u16string_view kCharacteristic = u"characteristic";
constexpr std::u16string_view kParm = u"parm";
constexpr std::u16string_view kHomeType = u"Home";
constexpr std::u16string_view kHomeKeyType = u"HKCU\\ControlPanel\\Home";
constexpr std::u16string_view kHomeKeyPath = u"ControlPanel\\Home";
// The value names are written as spelled here, whatever case the document used.
constexpr std::array<std::u16string_view, 3> kHomeParms = {u"Scheme", u"ColorScheme", u"BgImage"};

// Elements below `root`, deepest count (root = 1), without recursion: the
// DOM accepts far deeper documents than this service does.
int DepthOf(const xml::Node& root, int limit) {
  std::vector<std::pair<xml::Node, int>> pending{{root, 1}};
  int deepest = 0;
  while (!pending.empty()) {
    auto [node, depth] = pending.back();
    pending.pop_back();
    if (depth > deepest) deepest = depth;
    if (deepest > limit) return deepest;
    for (const xml::Node& child : node.Children()) {
      if (child.Type() == xml::NodeType::kElement) pending.emplace_back(child, depth + 1);
    }
  }
  return deepest;
}

// Comments and processing instructions may stand anywhere; any other
// non-element child (text, CDATA) means the document says something the
// phone would ignore, and it is refused rather than half understood.
bool IsIgnorable(const xml::Node& node) {
  xml::NodeType type = node.Type();
  return type == xml::NodeType::kComment || type == xml::NodeType::kProcessingInstruction;
}

// kProvisioningOk when every attribute of `element` is one of `allowed`.
// The DOM keeps a repeated attribute (which XML does not allow) as a second
// one; the service refuses it instead of guessing which one was meant.
long CheckAttributes(const xml::Node& element, std::initializer_list<std::u16string_view> allowed) {
  std::vector<xml::Attribute> attributes = element.Attributes();
  for (size_t i = 0; i < attributes.size(); ++i) {
    std::u16string name = attributes[i].Name();
    for (size_t j = 0; j < i; ++j) {
      if (attributes[j].Name() == name) return kProvisioningNotWellFormed;
    }
    bool known = false;
    for (std::u16string_view candidate : allowed) known = known || name == candidate;
    if (!known) return kProvisioningUnknownElement;
  }
  return kProvisioningOk;
}

// The DOM is forgiving where this service must not be: it keeps a stray
// "&" or "<" in an attribute value as it is, and cuts a value short at a
// reference to the zero character. A caller that forgot to escape a value
// must learn so rather than see it stored, so the text is checked first:
// every "&" starts one of the five named references or a reference to a
// character XML allows, attribute values hold no "<", and a document type
// (and with it any entity of its own) is refused. Characters XML does not
// allow are refused too, so that the answer (written by the DOM) is a
// document the service itself accepts.
bool IsXmlCharacter(uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The length of the reference starting at text[at] ("&"), 0 when it is none.
size_t ReferenceLength(std::u16string_view text, size_t at) {
  size_t end = text.find(u';', at);
  if (end == std::u16string_view::npos || end - at > 12) return 0;
  std::u16string_view body = text.substr(at + 1, end - at - 1);
  for (std::u16string_view named : {u"amp", u"lt", u"gt", u"quot", u"apos"}) {
    if (body == named) return end - at + 1;
  }
  if (body.size() < 2 || body[0] != u'#') return 0;
  bool hex = body[1] == u'x';
  std::u16string_view digits = body.substr(hex ? 2 : 1);
  if (digits.empty()) return 0;
  uint32_t value = 0;
  for (char16_t c : digits) {
    uint32_t digit = 0;
    if (c >= u'0' && c <= u'9') {
      digit = c - u'0';
    } else if (hex && c >= u'a' && c <= u'f') {
      digit = c - u'a' + 10;
    } else if (hex && c >= u'A' && c <= u'F') {
      digit = c - u'A' + 10;
    } else {
      return 0;
    }
    value = value * (hex ? 16 : 10) + digit;
    if (value > 0x10FFFF) return 0;
  }
  return IsXmlCharacter(value) ? end - at + 1 : 0;
}

bool StartsWith(std::u16string_view text, size_t at, std::u16string_view prefix) {
  return text.substr(at, prefix.size()) == prefix;
}

// Characters XML does not allow (control characters, halves of a pair).
bool AllXmlCharacters(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (!IsXmlCharacter(c)) {
      return false;
    }
  }
  return true;
}

long CheckMarkup(std::u16string_view text) {
  if (!AllXmlCharacters(text)) return kProvisioningNotWellFormed;
  size_t i = 0;
  auto skipTo = [&](std::u16string_view end) {
    size_t found = text.find(end, i);
    if (found == std::u16string_view::npos) return false;
    i = found + end.size();
    return true;
  };
  while (i < text.size()) {
    char16_t c = text[i];
    if (c == u'&') {
      size_t length = ReferenceLength(text, i);
      if (length == 0) return kProvisioningNotWellFormed;
      i += length;
    } else if (c != u'<') {
      ++i;
    } else if (StartsWith(text, i, u"<!--")) {
      if (!skipTo(u"-->")) return kProvisioningNotWellFormed;
    } else if (StartsWith(text, i, u"<![CDATA[")) {
      if (!skipTo(u"]]>")) return kProvisioningNotWellFormed;
    } else if (StartsWith(text, i, u"<?")) {
      if (!skipTo(u"?>")) return kProvisioningNotWellFormed;
    } else if (StartsWith(text, i, u"<!")) {
      return kProvisioningUnknownElement;
    } else {
      // A tag: its attribute values are checked, up to the ">" outside them.
      for (++i; i < text.size() && text[i] != u'>';) {
        char16_t quote = text[i++];
        if (quote != u'"' && quote != u'\'') continue;
        while (i < text.size() && text[i] != quote) {
          if (text[i] == u'<') return kProvisioningNotWellFormed;
          if (text[i] == u'&') {
            size_t length = ReferenceLength(text, i);
            if (length == 0) return kProvisioningNotWellFormed;
            i += length;
          } else {
            ++i;
          }
        }
        if (i == text.size()) return kProvisioningNotWellFormed;
        ++i;
      }
    }
  }
  return kProvisioningOk;
}

struct Reader {
  std::vector<RegValueWrite> writes;

  long Parm(const xml::Node& parm) {
    if (parm.Name() != kParm) return kProvisioningUnknownElement;
    if (long status = CheckAttributes(parm, {u"name", u"value", u"datatype"});
        status != kProvisioningOk)
      return status;
    for (const xml::Node& child : parm.Children()) {
      if (!IsIgnorable(child)) return kProvisioningUnknownElement;
    }
    xml::Attribute name = parm.FindAttribute(u"name");
    const std::u16string_view* known = nullptr;
    for (const std::u16string_view& candidate : kHomeParms) {
      if (name.IsValid() && EqualsNoCase(name.Value(), candidate)) known = &candidate;
    }
    if (!known) return kProvisioningUnknownParm;
    xml::Attribute datatype = parm.FindAttribute(u"datatype");
    if (datatype.IsValid() && datatype.Value() != u"string") return kProvisioningBadValue;
    xml::Attribute value = parm.FindAttribute(u"value");
    if (!value.IsValid()) return kProvisioningBadValue;
    std::u16string text = value.Value();
    if (text.find(u'\0') != std::u16string::npos) return kProvisioningBadValue;
    RegValueWrite write;
    write.name = std::u16string(*known);
    write.type = kRegSz;
    write.data.resize((text.size() + 1) * sizeof(char16_t));
    std::memcpy(write.data.data(), text.c_str(), write.data.size());
    writes.push_back(std::move(write));
    return kProvisioningOk;
  }

  // Checks the element and returns its type; kProvisioningOk or a failure.
  static long CharacteristicType(const xml::Node& element, std::u16string& type) {
    if (element.Name() != kCharacteristic) return kProvisioningUnknownElement;
    if (long status = CheckAttributes(element, {u"type"}); status != kProvisioningOk) return status;
    xml::Attribute attribute = element.FindAttribute(u"type");
    if (!attribute.IsValid()) return kProvisioningUnknownType;
    type = attribute.Value();
    return kProvisioningOk;
  }

  long HomeKey(const xml::Node& key) {
    for (const xml::Node& child : key.Children()) {
      if (IsIgnorable(child)) continue;
      if (child.Type() != xml::NodeType::kElement) return kProvisioningUnknownElement;
      if (child.Name() == kCharacteristic) return kProvisioningUnknownType;
      if (long status = Parm(child); status != kProvisioningOk) return status;
    }
    return kProvisioningOk;
  }

  long Home(const xml::Node& home) {
    for (const xml::Node& child : home.Children()) {
      if (IsIgnorable(child)) continue;
      if (child.Type() != xml::NodeType::kElement) return kProvisioningUnknownElement;
      if (child.Name() == kParm) return kProvisioningUnknownParm;
      std::u16string type;
      if (long status = CharacteristicType(child, type); status != kProvisioningOk) return status;
      // Registry key names ignore letter case; so does the key's characteristic.
      if (!EqualsNoCase(type, kHomeKeyType)) return kProvisioningUnknownType;
      if (long status = HomeKey(child); status != kProvisioningOk) return status;
    }
    return kProvisioningOk;
  }

  long DocumentElement(const xml::Node& root) {
    if (root.Name() != kDocumentElement) return kProvisioningNotWellFormed;
    if (long status = CheckAttributes(root, {u"version"}); status != kProvisioningOk) return status;
    for (const xml::Node& child : root.Children()) {
      if (IsIgnorable(child)) continue;
      if (child.Type() != xml::NodeType::kElement) return kProvisioningUnknownElement;
      std::u16string type;
      if (long status = CharacteristicType(child, type); status != kProvisioningOk) return status;
      if (type != kHomeType) return kProvisioningUnknownType;
      if (long status = Home(child); status != kProvisioningOk) return status;
    }
    return kProvisioningOk;
  }
};

}  // namespace

void ProvisioningResult::Assign(std::u16string_view text) {
  text_ = std::make_unique<char16_t[]>(text.size() + 1);
  if (!text.empty()) std::memcpy(text_.get(), text.data(), text.size() * sizeof(char16_t));
  text_[text.size()] = u'\0';
  length_ = text.size();
}

long ProcessProvisioningDocument(std::u16string_view document, uint32_t flags,
                                 ProvisioningResult& result) {
  result.Release();
  if (flags != kCfgFlagProcess) return kProvisioningBadFlags;
  if (document.size() > kMaxProvisioningLength) return kProvisioningTooLarge;
  if (long status = CheckMarkup(document); status != kProvisioningOk) return status;
  xml::Document tree;
  xml::ParseResult parsed = tree.Parse(document);
  if (parsed.status == xml::ParseStatus::kTooDeep) return kProvisioningTooDeep;
  if (!parsed) return kProvisioningNotWellFormed;
  xml::Node root = tree.DocumentElement();
  if (DepthOf(root, kMaxProvisioningDepth) > kMaxProvisioningDepth) return kProvisioningTooDeep;

  // Everything is read and checked before anything is written.
  Reader reader;
  if (long status = reader.DocumentElement(root); status != kProvisioningOk) return status;
  if (!reader.writes.empty() &&
      RegSetValues(kHkeyCurrentUser, kHomeKeyPath, reader.writes) != kErrorSuccess)
    return kProvisioningWriteFailed;
  result.Assign(tree.Xml());
  return kProvisioningOk;
}

}  // namespace os
