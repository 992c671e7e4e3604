#include "platform/xml/document.h"

#include <pugixml.hpp>

#include <cstring>
#include <new>

#include "platform/os/file.h"
#include "platform/os/path.h"
#include "platform/os/save_temporary.h"
#include "platform/os/text.h"

namespace xml {

struct Document::Impl {
  pugi::xml_document tree;
  // Created and cloned nodes wait here until appended (as copies) to the tree.
  pugi::xml_document detached;
  // The parsed text: pugixml parses in place and points into it.
  std::unique_ptr<char[]> text;
};

namespace {

constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_declaration |
                                   pugi::parse_comments | pugi::parse_pi | pugi::parse_doctype;

struct StringWriter : pugi::xml_writer {
  std::string text;
  void write(const void* data, size_t size) override {
    text.append(static_cast<const char*>(data), size);
  }
};

ParseResult Failure(ParseStatus status, std::string description, std::string_view text = {},
                    int64_t offset = -1) {
  ParseResult result;
  result.status = status;
  result.description = std::move(description);
  result.offset = offset;
  if (offset >= 0 && static_cast<size_t>(offset) <= text.size()) {
    result.line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < static_cast<size_t>(offset); ++i) {
      if (text[i] == '\n') {
        ++result.line;
        lineStart = i + 1;
      }
    }
    result.column = static_cast<int>(offset - lineStart) + 1;
  }
  return result;
}

bool StartsWith(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

std::u16string FromUtf16(std::string_view bytes, bool bigEndian) {
  std::u16string wide;
  wide.reserve((bytes.size() - 2) / 2);
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    auto hi = static_cast<unsigned char>(bytes[bigEndian ? i : i + 1]);
    auto lo = static_cast<unsigned char>(bytes[bigEndian ? i + 1 : i]);
    wide.push_back(static_cast<char16_t>(hi << 8 | lo));
  }
  return wide;
}

std::u16string FromLatin1(std::string_view bytes) {
  std::u16string wide(bytes.size(), u'\0');
  for (size_t i = 0; i < bytes.size(); ++i) wide[i] = static_cast<unsigned char>(bytes[i]);
  return wide;
}

// The encoding an 8-bit file's declaration names, lower case; "" without one.
std::string DeclaredEncoding(std::string_view bytes) {
  if (!StartsWith(bytes, "<?xml")) return {};
  size_t end = bytes.find("?>");
  if (end == std::string::npos) return {};
  size_t at = bytes.find("encoding", 5);
  if (at == std::string::npos || at > end) return {};
  at += 8;
  while (at < end && (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\r' ||
                      bytes[at] == '\n' || bytes[at] == '='))
    ++at;
  if (at >= end || (bytes[at] != '"' && bytes[at] != '\'')) return {};
  char quote = bytes[at++];
  size_t close = bytes.find(quote, at);
  if (close == std::string::npos || close > end) return {};
  std::string name(bytes.substr(at, close - at));
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

// Whether any node lies more than `limit` levels below the document node.
// pugixml's own traversal walks without recursion and stops at the first
// node found too deep. Asked of every parsed tree: one walk over its nodes
// costs less than reading the whole text for its nesting.
class DepthCheck : public pugi::xml_tree_walker {
 public:
  explicit DepthCheck(int limit) : limit_(limit) {}
  bool for_each(pugi::xml_node&) override {
    // depth() counts the document's children as 0.
    if (depth() < limit_) return true;
    tooDeep_ = true;
    return false;
  }
  bool TooDeep() const { return tooDeep_; }

 private:
  int limit_;
  bool tooDeep_ = false;
};

bool DeeperThan(pugi::xml_document& document, int limit) {
  DepthCheck check(limit);
  document.traverse(check);
  return check.TooDeep();
}

}  // namespace

Document::Document() : impl_(std::make_unique<Impl>()) {}
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

ParseResult Document::Parse(std::u16string_view text) {
  try {
    return ParseCopy(os::ToUtf8(text));
  } catch (const std::bad_alloc&) {
    return Failure(ParseStatus::kOutOfMemory, "out of memory");
  }
}

ParseResult Document::ParseUtf8(std::string_view text) {
  try {
    return ParseCopy(text);
  } catch (const std::bad_alloc&) {
    return Failure(ParseStatus::kOutOfMemory, "out of memory");
  }
}

ParseResult Document::ParseCopy(std::string_view text) {
  // Left uninitialised: every byte is written at once.
  std::unique_ptr<char[]> owned(new char[text.size() + 1]);
  std::memcpy(owned.get(), text.data(), text.size());
  return ParseOwned(std::move(owned), text.size());
}

ParseResult Document::ParseOwned(std::unique_ptr<char[]> owned, size_t size) {
  if (!impl_) impl_ = std::make_unique<Impl>();
  impl_->tree.reset();
  impl_->detached.reset();
  impl_->text = std::move(owned);
  const std::string_view text(impl_->text.get(), size);
  if (const void* nul = std::memchr(text.data(), 0, text.size())) {
    int64_t offset = static_cast<const char*>(nul) - text.data();
    ParseResult result = Failure(ParseStatus::kNulCharacter, "NUL character", text, offset);
    impl_->text.reset();
    return result;
  }
  pugi::xml_parse_result parsed =
      impl_->tree.load_buffer_inplace(impl_->text.get(), size, kParseOptions, pugi::encoding_utf8);
  ParseResult result;
  if (parsed.status == pugi::status_no_document_element) {
    result = Failure(ParseStatus::kNoDocumentElement, parsed.description(), text, parsed.offset);
  } else if (parsed.status == pugi::status_out_of_memory) {
    result = Failure(ParseStatus::kOutOfMemory, parsed.description());
  } else if (!parsed) {
    result = Failure(ParseStatus::kNotWellFormed, parsed.description(), text, parsed.offset);
  } else if (DeeperThan(impl_->tree, kMaxDepth)) {
    result = Failure(ParseStatus::kTooDeep, "nested too deeply");
  }
  if (!result.ok()) {
    impl_->tree.reset();
    impl_->text.reset();
  }
  return result;
}

namespace {

// How a document file's bytes are to be read.
enum class Encoding { kUtf8, kUtf8WithMark, kUtf16Little, kUtf16Big, kCp1251, kLatin1 };

Encoding EncodingOf(std::string_view bytes) {
  if (StartsWith(bytes, "\xEF\xBB\xBF")) return Encoding::kUtf8WithMark;
  if (StartsWith(bytes, "\xFF\xFE")) return Encoding::kUtf16Little;
  if (StartsWith(bytes, "\xFE\xFF")) return Encoding::kUtf16Big;
  const std::string declared = DeclaredEncoding(bytes);
  if (declared == "windows-1251" || declared == "cp1251") return Encoding::kCp1251;
  if (declared == "iso-8859-1" || declared == "latin1") return Encoding::kLatin1;
  return Encoding::kUtf8;
}

}  // namespace

std::u16string DecodeDocumentBytes(std::string_view bytes) {
  switch (EncodingOf(bytes)) {
    case Encoding::kUtf8WithMark:
      return os::FromUtf8(bytes.substr(3));
    case Encoding::kUtf16Little:
      return FromUtf16(bytes, false);
    case Encoding::kUtf16Big:
      return FromUtf16(bytes, true);
    case Encoding::kCp1251:
      return os::FromCp1251(bytes);
    case Encoding::kLatin1:
      return FromLatin1(bytes);
    case Encoding::kUtf8:
      break;
  }
  return os::FromUtf8(bytes);
}

ParseResult Document::ParseBytes(const std::string& bytes) {
  try {
    return ParseRead(bytes);
  } catch (const std::bad_alloc&) {
    return Failure(ParseStatus::kOutOfMemory, "out of memory");
  }
}

ParseResult Document::ParseRead(std::string_view bytes, std::unique_ptr<char[]> owned) {
  switch (EncodingOf(bytes)) {
    case Encoding::kUtf8:
      if (owned) return ParseOwned(std::move(owned), bytes.size());
      return ParseCopy(bytes);
    case Encoding::kUtf8WithMark:
      return ParseCopy(bytes.substr(3));
    default:
      return ParseCopy(os::ToUtf8(DecodeDocumentBytes(bytes)));
  }
}

ParseResult Document::Load(std::u16string_view phonePath) {
  if (!impl_) impl_ = std::make_unique<Impl>();
  impl_->tree.reset();
  impl_->detached.reset();
  impl_->text.reset();
  os::RemoveStaleSaveTemporaries(phonePath);
  os::File file = os::File::OpenForRead(phonePath);
  if (!file.IsOpen()) return Failure(ParseStatus::kFileNotFound, "cannot open the file");
  try {
    // Read straight into the buffer the parser works in, at the size the
    // file has; what a file that grew meanwhile has more comes after.
    const int64_t size = file.Size();
    size_t capacity = size > 0 ? static_cast<size_t>(size) : 0;
    std::unique_ptr<char[]> bytes(new char[capacity + 1]);
    size_t filled = 0;
    for (;;) {
      if (filled == capacity) {
        char probe[65536];
        int64_t got = file.Read(probe, sizeof probe);
        if (got < 0) return Failure(ParseStatus::kFileNotFound, "cannot read the file");
        if (got == 0) break;
        capacity = (filled + static_cast<size_t>(got)) * 2;
        std::unique_ptr<char[]> larger(new char[capacity + 1]);
        std::memcpy(larger.get(), bytes.get(), filled);
        std::memcpy(larger.get() + filled, probe, static_cast<size_t>(got));
        bytes = std::move(larger);
        filled += static_cast<size_t>(got);
        continue;
      }
      int64_t got = file.Read(bytes.get() + filled, capacity - filled);
      if (got < 0) return Failure(ParseStatus::kFileNotFound, "cannot read the file");
      if (got == 0) break;
      filled += static_cast<size_t>(got);
    }
    file.Close();
    const std::string_view read(bytes.get(), filled);
    return ParseRead(read, std::move(bytes));
  } catch (const std::bad_alloc&) {
    return Failure(ParseStatus::kOutOfMemory, "out of memory");
  }
}

bool Document::Save(std::u16string_view phonePath) const {
  // An empty document would empty the file: nothing worth keeping is lost
  // by refusing.
  if (!impl_ || !impl_->tree.document_element() || !os::IsValidPhonePath(phonePath)) return false;
  uint32_t attributes = os::GetFileAttributes(phonePath);
  if (attributes != os::kInvalidAttributes &&
      (attributes & (os::kAttrDirectory | os::kAttrReadOnly)))
    return false;

  // What is written is UTF-8, so a declaration naming another encoding
  // would make the file lie about itself.
  for (pugi::xml_node node = impl_->tree.first_child(); node; node = node.next_sibling()) {
    if (node.type() != pugi::node_declaration) continue;
    pugi::xml_attribute encoding = node.attribute("encoding");
    if (encoding &&
        DeclaredEncoding("<?xml encoding=\"" + std::string(encoding.value()) + "\"?>") != "utf-8")
      encoding.set_value("UTF-8");
  }
  StringWriter writer;
  try {
    impl_->tree.save(writer, "\t", pugi::format_indent | pugi::format_no_declaration,
                     pugi::encoding_utf8);
  } catch (const std::bad_alloc&) {
    return false;
  }

  // What an earlier save cut short left behind goes first.
  os::RemoveStaleSaveTemporaries(phonePath);
  std::u16string fresh = os::SaveTemporaryPath(phonePath);
  if (fresh.empty()) return false;
  os::File file = os::File::CreateForWrite(fresh);
  if (!file.IsOpen()) return false;
  bool written = file.Write(writer.text.data(), writer.text.size()) && file.Flush();
  written = file.Close() && written;
  // The new file takes the old one's place, hidden or archive marks included.
  if (written && attributes != os::kInvalidAttributes && attributes != os::kAttrNormal)
    written = os::SetFileAttributes(fresh, attributes);
  if (!written || !os::ReplaceFile(fresh, phonePath)) {
    os::DeleteFile(fresh);
    return false;
  }
  return true;
}

std::u16string Document::Xml() const {
  if (!impl_) return {};
  StringWriter writer;
  impl_->tree.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return os::FromUtf8(writer.text);
}

Node Document::Root() const {
  if (!impl_) return Node();
  return Node(impl_->tree.internal_object());
}

Node Document::DocumentElement() const {
  if (!impl_) return Node();
  return Node(impl_->tree.document_element().internal_object());
}

Node Document::CreateElement(std::u16string_view name) {
  if (!impl_ || name.empty()) return Node();
  std::string key = os::ToUtf8(name);
  return Node(impl_->detached.append_child(key.c_str()).internal_object());
}

Node Document::Clone(Node node) {
  if (!impl_ || !node.IsValid() || node.Type() == NodeType::kDocument) return Node();
  return Node(impl_->detached.append_copy(pugi::xml_node(node.Raw())).internal_object());
}

}  // namespace xml
