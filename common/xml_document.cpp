#include "common/xml_document.h"

#include "platform/os/file.h"
#include "platform/os/text.h"

namespace common {

namespace {

// The file as text: UTF-16 when it starts with a byte-order mark of either
// order, UTF-8 otherwise (its own mark skipped). What the file's declaration
// says plays no part: the text reaches the parser already decoded.
bool ReadText(std::u16string_view path, std::u16string& text) {
  os::File file = os::File::OpenForRead(path);
  if (!file.IsOpen()) return false;
  std::string bytes;
  char block[65536];
  for (;;) {
    int64_t got = file.Read(block, sizeof block);
    if (got < 0) return false;
    if (got == 0) break;
    bytes.append(block, static_cast<size_t>(got));
  }
  file.Close();

  auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  bool little = bytes.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE;
  bool big = bytes.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF;
  if (little || big) {
    text.clear();
    text.reserve(bytes.size() / 2);
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      unsigned hi = little ? byte(i + 1) : byte(i);
      unsigned lo = little ? byte(i) : byte(i + 1);
      text.push_back(static_cast<char16_t>(hi << 8 | lo));
    }
    return true;
  }
  std::string_view utf8(bytes);
  if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
  text = os::FromUtf8(utf8);
  return true;
}

}  // namespace

XmlDocument::XmlDocument() = default;

XmlDocument::~XmlDocument() {
  rootCache_.reset();
  document_.reset();
}

xml::Document& XmlDocument::FreshDom() {
  rootCache_.reset();
  if (!document_ || document_.use_count() > 1) document_ = std::make_shared<xml::Document>();
  return *document_;
}

bool XmlDocument::Load(std::u16string_view path) {
  path_ = std::u16string(path);
  lastResult_ = FreshDom().Load(path);
  return lastResult_.ok();
}

bool XmlDocument::LoadViaText(std::u16string_view path) {
  std::u16string text;
  if (!ReadText(path, text)) {
    lastResult_ = xml::ParseResult();
    lastResult_.status = xml::ParseStatus::kFileNotFound;
    lastResult_.description = "cannot read the file";
    return false;
  }
  if (!LoadText(text)) return false;
  path_ = std::u16string(path);
  return true;
}

bool XmlDocument::LoadText(std::u16string_view text) {
  lastResult_ = FreshDom().Parse(text);
  return lastResult_.ok();
}

bool XmlDocument::Save(std::u16string_view path) {
  if (!document_) return false;
  return document_->Save(path.empty() ? std::u16string_view(path_) : path);
}

XmlNode* XmlDocument::Root() {
  if (!rootCache_) {
    if (!document_) document_ = std::make_shared<xml::Document>();
    rootCache_ = std::make_unique<XmlNode>(this, document_, document_->Root());
  }
  return rootCache_.get();
}

std::u16string XmlDocument::GetXml() const {
  return document_ ? document_->Xml() : u"";
}

}  // namespace common
