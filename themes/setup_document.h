// The setup document carried by a theme package ("_setup.xml"): an Install
// provisioning document that tells the receiving phone's installer which
// stored file becomes which file in "%CE19%\Home" and which layout becomes the
// home-screen scheme. Written in the phone's 8-bit character set.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace themes {

class SetupDocument {
 public:
  SetupDocument();
  virtual ~SetupDocument() = default;

  // A null text is refused.
  bool SetApplicationName(const char16_t* name);
  // Registers the file at `sourcePath` under the destination name after its
  // last "\" and returns the short name it is stored under in the cabinet
  // ("wallpa~1.000"); empty, registering nothing, for a null path. The
  // source file itself is not looked at.
  std::u16string RegisterFile(const char16_t* sourcePath);
  // The layout file that becomes the scheme (its name after the last "\").
  void SetSchemeFile(std::u16string_view layoutPath);
  // Writes the document, replacing any file at `documentPath`. False, with
  // nothing created, without entries or application name; false, leaving no
  // file behind, when the file cannot be written completely.
  bool Write(std::u16string_view documentPath) const;

  int FileCount() const { return static_cast<int>(entries_.size()); }
  const std::u16string& DestinationFolder() const { return destinationFolder_; }
  const std::u16string& SchemeFile() const { return schemeFile_; }

  // The stored name of the n-th registered file (n from 0) whose destination
  // name is `destinationName`: "~%d.%03d" after a cut prefix of the name.
  static std::u16string StoredName(std::u16string_view destinationName, int n);

 private:
  struct Entry {
    std::u16string storedName;
    std::u16string destinationName;
  };

  std::string Text() const;

  std::u16string destinationFolder_;
  std::optional<std::u16string> applicationName_;
  std::u16string schemeFile_;
  std::vector<Entry> entries_;
};

}  // namespace themes
