// One parsed DOM as the XML handles share it: the platform document and the
// UTF-16 form of the names read from it. Files use a handful of element and
// attribute names over and over, so each is converted once per DOM and the
// handles give out references to it.
//
// A DOM and its handles are used by one thread at a time: reading a name
// may add to the table, and making, copying or destroying a handle changes
// the count of references to the DOM.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/xml/document.h"

namespace common {

class XmlDom {
 public:
  XmlDom();
  XmlDom(const XmlDom&) = delete;
  XmlDom& operator=(const XmlDom&) = delete;
  ~XmlDom();

  xml::Document& Document() { return document_; }

  // The UTF-16 form of a name, made on its first use and kept for as long
  // as the DOM lives.
  const std::u16string& Name(std::string_view utf8);

  // Attribute handles come and go by the thousand while a file is read:
  // the text buffer of one that ends is kept for the next one made.
  std::u16string& Spare() { return spare_; }
  void KeepSpare(std::u16string& text) {
    // Only a buffer on the heap is worth keeping, and not a long one.
    constexpr size_t kLongest = 1024;
    if (text.capacity() > spare_.capacity() && text.capacity() <= kLongest)
      spare_ = std::move(text);
  }

 private:
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
  };
  using Names = std::unordered_map<std::string, std::u16string, NameHash, std::equal_to<>>;

  // The names met last, by a hash cheaper than the table's: most reads are
  // answered here without hashing the whole name.
  static constexpr size_t kRecent = 64;
  static size_t RecentSlot(std::string_view name);

  friend class XmlDomRef;
  // The references to this DOM: its document's and its handles'.
  int references_ = 1;
  xml::Document document_;
  Names names_;
  std::array<const Names::value_type*, kRecent> recent_{};
  std::u16string spare_;
};

// A counted reference to a DOM, as its document and its handles hold it: the
// DOM lives as long as any of them. Handles are made and dropped by the
// thousand while a file is read, so the count is a plain one kept in the DOM
// itself, cheaper to change than a shared pointer's (see the thread rule
// above).
class XmlDomRef {
 public:
  XmlDomRef() = default;
  // A new, empty DOM.
  static XmlDomRef Make() { return XmlDomRef(new XmlDom); }

  XmlDomRef(const XmlDomRef& other) noexcept : dom_(other.dom_) {
    if (dom_) ++dom_->references_;
  }
  XmlDomRef(XmlDomRef&& other) noexcept : dom_(std::exchange(other.dom_, nullptr)) {}
  XmlDomRef& operator=(XmlDomRef other) noexcept {
    std::swap(dom_, other.dom_);
    return *this;
  }
  ~XmlDomRef() { Reset(); }

  void Reset() {
    if (dom_ && --dom_->references_ == 0) delete dom_;
    dom_ = nullptr;
  }

  explicit operator bool() const { return dom_ != nullptr; }
  XmlDom* operator->() const { return dom_; }
  // Whether anything besides this reference holds the DOM.
  bool Shared() const { return dom_ && dom_->references_ > 1; }

 private:
  explicit XmlDomRef(XmlDom* dom) : dom_(dom) {}

  XmlDom* dom_ = nullptr;
};

}  // namespace common
