// An XML document: parsed from text or loaded from a phone file, queried and
// changed through xml::Node handles, serialised or saved back to a file.
//
// Accepted input: UTF-8 (with or without its byte-order mark), UTF-16 with a
// byte-order mark (either byte order), and 8-bit text whose declaration names
// windows-1251 or ISO-8859-1. Refused: a NUL character anywhere (so UTF-16
// and UTF-32 without a byte-order mark), documents nested deeper than
// kMaxDepth, and everything that is not well formed. Comments, processing
// instructions, the declaration and the document type are kept, so a saved
// file keeps them; text made only of white space is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/xml/node.h"

namespace xml {

// Deeper documents are refused: nothing above this layer has to fear a long
// chain of nested elements.
constexpr int kMaxDepth = 10000;

enum class ParseStatus {
  kOk,
  kFileNotFound,  // the file could not be opened or read
  kOutOfMemory,
  kNulCharacter,
  kTooDeep,
  kNotWellFormed,
  kNoDocumentElement,
};

// What a load said, and where it stopped: the byte offset into the text as
// given (UTF-8 for Parse) and the 1-based line and column of that place.
struct ParseResult {
  ParseStatus status = ParseStatus::kOk;
  int64_t offset = -1;
  int line = 0;
  int column = 0;
  std::string description;

  bool ok() const { return status == ParseStatus::kOk; }
  explicit operator bool() const { return ok(); }
};

// A document file's bytes as text, decoded as ParseBytes decodes them: UTF-16
// by its byte-order mark, 8-bit text by the set its declaration names, UTF-8
// otherwise (its byte-order mark dropped).
std::u16string DecodeDocumentBytes(std::string_view bytes);

class Document {
 public:
  Document();
  ~Document();
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // Each load first empties the document; on failure it stays empty.
  ParseResult Parse(std::u16string_view text);
  ParseResult ParseUtf8(std::string_view text);
  // Any of the accepted encodings, told apart by the bytes themselves.
  ParseResult ParseBytes(const std::string& bytes);
  ParseResult Load(std::u16string_view phonePath);

  // Writes the document (UTF-8, indented) to a new file beside the target,
  // then renames it over the target, so the target always holds either its
  // old or its new content. False when anything failed; the target is then
  // unchanged. A read-only target is refused.
  bool Save(std::u16string_view phonePath) const;

  // The whole document, unindented.
  std::u16string Xml() const;
  // The document node: parent of the document element and of any top-level
  // comments and processing instructions.
  Node Root() const;
  Node DocumentElement() const;

  // Nodes that are not in the tree yet (AppendChild puts a copy there).
  Node CreateElement(std::u16string_view name);
  Node Clone(Node node);

 private:
  // The text in a buffer of the document's own, which the parser changes.
  ParseResult ParseOwned(std::unique_ptr<char[]> text, size_t size);
  ParseResult ParseCopy(std::string_view text);
  // Bytes in any accepted encoding; `owned`, when given, holds them and is
  // parsed in place if they need no decoding.
  ParseResult ParseRead(std::string_view bytes, std::unique_ptr<char[]> owned = nullptr);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace xml
