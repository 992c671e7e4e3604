// Handles over the XML DOM: a node, a list of nodes and an attribute. They
// are cheap values; an invalid handle is valid to use and finds nothing.
//
// Handles must not outlive the XmlDocument they came from. Where that rule
// is broken the handle still does no harm: it keeps the DOM it points into
// alive, so it reads the content it was made on (also across a reload of
// the document). What it cannot survive is the removal of its node: after
// RemoveChild, handles on the removed node or inside it (the attributes of
// removed elements included) must not be used. A document and its handles
// are used by one thread at a time; making, copying or destroying a handle
// counts as a use.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/xml_dom.h"
#include "platform/xml/node.h"

namespace common {

class XmlDocument;
class XmlNode;

class XmlAttribute {
 public:
  // The empty attribute: no name, and GetValue gives no string.
  XmlAttribute() = default;
  XmlAttribute(const XmlDomRef& dom, xml::Attribute attribute);
  XmlAttribute(const XmlAttribute&) = default;
  XmlAttribute& operator=(const XmlAttribute&) = default;
  XmlAttribute(XmlAttribute&&) noexcept = default;
  XmlAttribute& operator=(XmlAttribute&&) noexcept = default;
  virtual ~XmlAttribute();

  // Converted when first asked for, once per name and DOM.
  const std::u16string& GetName() const;
  // The value taken when the handle was made, or the last SetValue.
  const std::optional<std::u16string>& GetValue() const { return value_; }
  // What every caller does with a missing value: the empty string.
  const std::u16string& GetValueOrEmpty() const {
    static const std::u16string kEmpty;
    return value_ ? *value_ : kEmpty;
  }
  // Stores the text here and, when the handle has a node, in the DOM.
  void SetValue(std::u16string_view text);

 private:
  XmlDomRef dom_;
  xml::Attribute node_;
  std::optional<std::u16string> value_;
};

class XmlNodeList {
 public:
  XmlNodeList() = default;
  XmlNodeList(XmlDocument* owner, const XmlDomRef& dom, xml::NodeList nodes);
  XmlNodeList(const XmlNodeList&) = default;
  XmlNodeList& operator=(const XmlNodeList&) = default;
  XmlNodeList(XmlNodeList&&) noexcept = default;
  XmlNodeList& operator=(XmlNodeList&&) noexcept = default;
  virtual ~XmlNodeList();

  int Count() const { return static_cast<int>(list_.size()); }
  // An invalid handle for an index outside 0 .. Count() - 1.
  XmlNode Item(int index) const;

 private:
  xml::NodeList list_;
  XmlDocument* owner_ = nullptr;
  XmlDomRef dom_;
};

class XmlNode {
 public:
  XmlNode() = default;
  XmlNode(XmlDocument* owner, const XmlDomRef& dom, xml::Node node);
  // A copy shares the owner and the node and starts without a children
  // cache; so does a handle moved to.
  XmlNode(const XmlNode& other);
  XmlNode& operator=(const XmlNode& other);
  XmlNode(XmlNode&& other) noexcept;
  XmlNode& operator=(XmlNode&& other) noexcept;
  virtual ~XmlNode();

  bool IsValid() const { return owner_ != nullptr && node_.IsValid(); }

  XmlNode SelectNode(std::u16string_view xpath) const;
  XmlNodeList SelectNodes(std::u16string_view xpath) const;
  // The first child `element` that carries the attribute `attribute`.
  XmlNode SelectWithAttribute(std::u16string_view element, std::u16string_view attribute) const;

  // The node's children, fetched on the first call and owned by this node.
  // Appending or removing a child through this node brings the same list up
  // to date. Never null; valid as long as this handle (which keeps its list
  // when moved from: a copy, or the handle moved to, fetches its own).
  XmlNodeList* Children();

  // The attribute `name`, or else the `Value` of the first child element
  // `Property` whose `Name` is `name` (itself looked up the same way).
  XmlAttribute Attribute(std::u16string_view name) const;
  // Puts an attribute `name` with an empty value on the element, replacing
  // one of that name.
  XmlAttribute AddAttribute(std::u16string_view name);

  // An element of the owner's document, not in the tree yet.
  XmlNode CreateElement(std::u16string_view name) const;
  // Appends the child as the last child (a node of this document moves) and
  // returns the handle on the node now in the tree: for a created or cloned
  // node, that is a new handle and only it refers to the node in the tree.
  XmlNode AppendChild(const XmlNode& child);
  XmlNode AppendElement(std::u16string_view name);
  // AppendElement(element) with the attributes "name" and "value".
  XmlNode AppendNameValue(std::u16string_view name, std::u16string_view value,
                          std::u16string_view element);
  // Always true, as callers expect; a node that is no child is left alone.
  bool RemoveChild(const XmlNode& child);
  XmlNode Clone() const;

  // Kept by the document: valid as long as it is.
  const std::u16string& GetName() const;
  std::u16string GetXml() const;
  // The first text child's content; empty when there is none.
  std::u16string GetText() const;

  // The platform node (for the platform's own readers and for tests).
  xml::Node Raw() const { return node_; }

 protected:
  XmlDocument* owner_ = nullptr;
  XmlDomRef dom_;
  xml::Node node_;

 private:
  void RefreshChildren();

  // The name once asked for: elements are never renamed.
  mutable const std::u16string* name_ = nullptr;

  std::optional<XmlNodeList> childrenCache_;
};

}  // namespace common
