/*
 * Loads, holds and saves one XML DOM, with parsing and serialising left to the platform's XML
 * library. Both ways of loading go through FreshDom, which discards the cached root and picks the
 * DOM to fill. The DOM is made lazily, by the first load or Root call; until then Save fails and
 * GetXml gives empty text.
 */
#include "common/xml_document.h"

#include "platform/os/file.h"
#include "platform/os/text.h"

namespace common {

namespace {

// The file as text, decoded as Load decodes it: by its byte-order mark, by
// the 8-bit set its declaration names, or as UTF-8. The text reaches the
// parser already decoded.
bool ReadText(std::u16string_view path, std::u16string& text) {
  os::File file = os::File::OpenForRead(path);
  if (!file.IsOpen()) return false;
  // Blocks are joined before decoding, so a multi-byte character split across two reads stays
  // whole.
  std::string bytes;
  char block[65536];
  for (;;) {
    int64_t got = file.Read(block, sizeof block);
    if (got < 0) return false;
    if (got == 0) break;
    bytes.append(block, static_cast<size_t>(got));
  }
  file.Close();
  text = xml::DecodeDocumentBytes(bytes);
  return true;
}

}  // namespace

XmlDocument::XmlDocument() = default;

XmlDocument::~XmlDocument() {
  rootCache_.reset();
  document_.Reset();
}

xml::Document& XmlDocument::FreshDom() {
  // Destroys the node Root returned earlier, so callers must call Root again after each load, even
  // a failed one.
  rootCache_.reset();
  if (!document_ || document_.Shared()) document_ = XmlDomRef::Make();
  return document_->Document();
}

bool XmlDocument::Load(std::u16string_view path) {
  path_ = std::u16string(path);
  lastResult_ = FreshDom().Load(path);
  return lastResult_.ok();
}

bool XmlDocument::LoadViaText(std::u16string_view path) {
  std::u16string text;
  // An unreadable file leaves the previous DOM and root in place; a parse failure below comes
  // after FreshDom has already dropped that root.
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
  return document_->Document().Save(path.empty() ? std::u16string_view(path_) : path);
}

XmlNode* XmlDocument::Root() {
  if (!rootCache_) {
    if (!document_) document_ = XmlDomRef::Make();
    rootCache_ = std::make_unique<XmlNode>(this, document_, document_->Document().Root());
  }
  return rootCache_.get();
}

std::u16string XmlDocument::GetXml() const {
  return document_ ? document_->Document().Xml() : u"";
}

}  // namespace common
