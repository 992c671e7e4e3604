// One XML file of the suite: loaded from a phone file or from text, read and
// changed through XmlNode handles from Root, saved back.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "common/xml_node.h"
#include "platform/xml/document.h"

namespace common {

class XmlDocument : public XmlNode {
 public:
  XmlDocument();
  ~XmlDocument() override;
  // Handles point back at their document, so it stays where it is.
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;

  // The parser's own load of the file; the path is remembered even when the
  // load fails.
  bool Load(std::u16string_view path);
  // Reads the file as text (UTF-8, or UTF-16 with its byte-order mark) and
  // parses that; the path is remembered only on success.
  bool LoadViaText(std::u16string_view path);
  bool LoadText(std::u16string_view text);
  // To the remembered path when none is given. The file is replaced in one
  // step, so it holds the old or the new content whatever happens meanwhile.
  // Callers of the suite ignore the result.
  bool Save(std::u16string_view path = {});

  // The document node, made on the first call and owned by the document.
  XmlNode* Root();
  std::u16string GetXml() const;

  const std::u16string& Path() const { return path_; }
  // Where and why the last load failed.
  const xml::ParseResult& LastResult() const { return lastResult_; }

 private:
  // A DOM ready to load into: a fresh one while handles still point into
  // the old one, so they never see it change under them.
  xml::Document& FreshDom();

  std::u16string path_;
  XmlDomRef document_;
  std::unique_ptr<XmlNode> rootCache_;
  xml::ParseResult lastResult_;
};

}  // namespace common
