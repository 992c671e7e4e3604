#include "platform/xml/document.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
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
// node found too deep.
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

constexpr size_t kNoBound = SIZE_MAX;

// Just past the first `terminator` at or after `from`; null when none.
const char* SkipPast(const char* from, const char* end, std::string_view terminator) {
  const std::string_view rest(from, static_cast<size_t>(end - from));
  const size_t at = rest.find(terminator);
  return at == std::string_view::npos ? nullptr : from + at + terminator.size();
}

// The '>' that ends the tag opened at `from`: the first one outside quoted
// values. Null when the tag does not end.
const char* TagEnd(const char* from, const char* end) {
  const auto* close =
      static_cast<const char*>(std::memchr(from, '>', static_cast<size_t>(end - from)));
  if (!close) return nullptr;
  // When the values before it are quoted with one kind of mark only, in
  // pairs, the '>' is outside them (a value cannot hold its own mark). The
  // marks are looked at sixteen bytes at a time: only whether there are any
  // of a kind, and whether their number is even (the parity of a sum is that
  // of the exclusive or of its parts).
  unsigned anyDouble = 0, anySingle = 0, oddDoubles = 0, oddSingles = 0;
  const char* p = from;
#if defined(__SSE2__)
  const __m128i doubleMark = _mm_set1_epi8('"');
  const __m128i singleMark = _mm_set1_epi8('\'');
  for (; close - p >= 16; p += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto doubles =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, doubleMark)));
    const auto singles =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, singleMark)));
    anyDouble |= doubles;
    oddDoubles ^= doubles;
    anySingle |= singles;
    oddSingles ^= singles;
  }
#endif
  for (; p < close; ++p) {
    const unsigned isDouble = *p == '"';
    const unsigned isSingle = *p == '\'';
    anyDouble |= isDouble;
    oddDoubles ^= isDouble;
    anySingle |= isSingle;
    oddSingles ^= isSingle;
  }
  if ((!anySingle && !__builtin_parity(oddDoubles)) ||
      (!anyDouble && !__builtin_parity(oddSingles)))
    return close;
  // Otherwise walked value by value.
  for (p = from; p < end; ++p) {
    if (*p == '"' || *p == '\'') {
      p = static_cast<const char*>(std::memchr(p + 1, *p, static_cast<size_t>(end - p - 1)));
      if (!p) return nullptr;
    } else if (*p == '>') {
      return p;
    }
  }
  return nullptr;
}

// Whether `tag` opens the declaration: the parser takes the target "xml" in
// any case as one.
bool IsDeclaration(std::string_view tag) {
  if (tag.size() < 6 || !tag.starts_with("<?")) return false;
  for (size_t i = 0; i < 3; ++i) {
    if ((tag[2 + i] | 0x20) != "xml"[i]) return false;
  }
  const char after = tag[5];
  return after == ' ' || after == '\t' || after == '\r' || after == '\n' || after == '?';
}

// How deep the nodes of a document can nest at most, read from its text
// before it is parsed: a bound well inside the limit spares a walk over the
// whole tree. For text the parser accepts it is never less than the truth.
// Each start tag opens a level and each end tag or "/>" closes one;
// comments, CDATA and instructions are skipped where the parser ends them,
// and any element may hold one more level of text. A document type, or a
// construct that does not end, gives no bound.
size_t NestingBound(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  size_t depth = 0;
  size_t deepest = 0;
  while (p < end) {
    p = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)));
    if (!p) break;
    const std::string_view tag(p, static_cast<size_t>(end - p));
    if (tag.starts_with("</")) {
      if (depth > 0) --depth;
      p = SkipPast(p + 2, end, ">");
    } else if (tag.starts_with("<!--")) {
      p = SkipPast(p + 4, end, "-->");
    } else if (tag.starts_with("<![CDATA[")) {
      p = SkipPast(p + 9, end, "]]>");
    } else if (tag.starts_with("<!")) {
      return kNoBound;
    } else if (tag.starts_with("<?") && !IsDeclaration(tag)) {
      p = SkipPast(p + 2, end, "?>");
    } else {
      // A start tag, or the declaration: the parser reads the declaration's
      // attributes as an element's, up to "/>" (its "?>" becomes that).
      deepest = std::max(deepest, depth + 1);
      const char* close = TagEnd(p + 1, end);
      if (!close) return kNoBound;
      if (close[-1] != '/' && close[-1] != '?') ++depth;
      p = close + 1;
    }
    if (!p) return kNoBound;
  }
  return deepest + 1;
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
  // Read before the parser changes the text in place.
  const size_t bound = NestingBound(text);
  pugi::xml_parse_result parsed =
      impl_->tree.load_buffer_inplace(impl_->text.get(), size, kParseOptions, pugi::encoding_utf8);
  ParseResult result;
  if (parsed.status == pugi::status_no_document_element) {
    result = Failure(ParseStatus::kNoDocumentElement, parsed.description(), text, parsed.offset);
  } else if (parsed.status == pugi::status_out_of_memory) {
    result = Failure(ParseStatus::kOutOfMemory, parsed.description());
  } else if (!parsed) {
    result = Failure(ParseStatus::kNotWellFormed, parsed.description(), text, parsed.offset);
  } else if (bound > static_cast<size_t>(kMaxDepth) && DeeperThan(impl_->tree, kMaxDepth)) {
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
