#include "common/xml_node.h"

#include "platform/os/text.h"

namespace common {

XmlAttribute::XmlAttribute(std::shared_ptr<xml::Document> dom, xml::Attribute attribute)
    : dom_(std::move(dom)), node_(attribute) {
  if (!node_.IsValid()) return;
  name_ = node_.Name();
  value_ = node_.Value();
}

XmlAttribute::XmlAttribute(std::shared_ptr<xml::Document> dom, xml::Attribute attribute,
                           std::u16string_view name)
    : dom_(std::move(dom)), node_(attribute) {
  if (!node_.IsValid()) return;
  name_ = std::u16string(name);
  value_ = node_.Value();
}

XmlAttribute::~XmlAttribute() = default;

void XmlAttribute::SetValue(std::u16string_view text) {
  value_ = std::u16string(text);
  node_.SetValue(text);
}

XmlNode::XmlNode(XmlDocument* owner, std::shared_ptr<xml::Document> dom, xml::Node node)
    : owner_(owner), dom_(std::move(dom)), node_(node) {
  if (node_.HasAttributes()) attributes_ = node_;
}

XmlNode::XmlNode(const XmlNode& other)
    : owner_(other.owner_), dom_(other.dom_), node_(other.node_), attributes_(other.attributes_) {}

XmlNode& XmlNode::operator=(const XmlNode& other) {
  if (this == &other) return *this;
  owner_ = other.owner_;
  dom_ = other.dom_;
  node_ = other.node_;
  attributes_ = other.attributes_;
  childrenCache_.reset();
  return *this;
}

XmlNode::XmlNode(XmlNode&& other) noexcept
    : owner_(other.owner_),
      dom_(std::move(other.dom_)),
      node_(other.node_),
      attributes_(other.attributes_),
      childrenCache_(std::move(other.childrenCache_)) {
  other.owner_ = nullptr;
  other.node_ = xml::Node();
  other.attributes_ = xml::Node();
}

XmlNode& XmlNode::operator=(XmlNode&& other) noexcept {
  if (this == &other) return *this;
  owner_ = other.owner_;
  dom_ = std::move(other.dom_);
  node_ = other.node_;
  attributes_ = other.attributes_;
  childrenCache_ = std::move(other.childrenCache_);
  other.owner_ = nullptr;
  other.node_ = xml::Node();
  other.attributes_ = xml::Node();
  return *this;
}

XmlNode::~XmlNode() = default;

XmlNode XmlNode::SelectNode(std::u16string_view xpath) const {
  if (!IsValid()) return XmlNode();
  return XmlNode(owner_, dom_, node_.SelectSingle(xpath));
}

XmlNodeList XmlNode::SelectNodes(std::u16string_view xpath) const {
  if (!IsValid()) return XmlNodeList();
  return XmlNodeList(owner_, dom_, node_.SelectAll(xpath));
}

XmlNode XmlNode::SelectWithAttribute(std::u16string_view element,
                                     std::u16string_view attribute) const {
  return SelectNode(os::Format(u"%s[@%s]", element, attribute));
}

XmlNodeList* XmlNode::Children() {
  if (!childrenCache_) {
    childrenCache_ = std::make_unique<XmlNodeList>();
    RefreshChildren();
  }
  return childrenCache_.get();
}

void XmlNode::RefreshChildren() {
  if (!childrenCache_) return;
  if (IsValid())
    *childrenCache_ = XmlNodeList(owner_, dom_, node_.Children());
  else
    *childrenCache_ = XmlNodeList();
}

XmlAttribute XmlNode::Attribute(std::u16string_view name) const {
  if (!IsValid()) return XmlAttribute();
  // A Property element may give its Value as a Property of its own, and so
  // on: walked as a loop, so a deep chain costs no stack. The name is
  // converted for the DOM once, for both of its look-ups.
  xml::Node node = node_;
  std::string key = os::ToUtf8(name);
  std::u16string_view wanted = name;
  for (;;) {
    if (node.HasAttributes()) {
      xml::Attribute found = node.FindAttributeUtf8(key.c_str());
      if (found.IsValid()) return XmlAttribute(dom_, found, wanted);
    }
    xml::Node property = node.FindChildUtf8("Property", "Name", key.c_str());
    if (!property.IsValid()) return XmlAttribute();
    node = property;
    key = "Value";
    wanted = u"Value";
  }
}

XmlAttribute XmlNode::AddAttribute(std::u16string_view name) {
  if (!IsValid() || !attributes_.IsValid()) return XmlAttribute();
  return XmlAttribute(dom_, attributes_.ResetAttribute(name));
}

XmlNode XmlNode::CreateElement(std::u16string_view name) const {
  if (!owner_ || !dom_) return XmlNode();
  return XmlNode(owner_, dom_, dom_->CreateElement(name));
}

XmlNode XmlNode::AppendChild(const XmlNode& child) {
  if (!IsValid() || !child.IsValid()) return XmlNode();
  XmlNode appended(owner_, dom_, node_.AppendChild(child.node_));
  RefreshChildren();
  return appended;
}

XmlNode XmlNode::AppendElement(std::u16string_view name) {
  // Made in place: the same as CreateElement and AppendChild, without the
  // detached copy.
  if (!IsValid()) return XmlNode();
  XmlNode appended(owner_, dom_, node_.AppendElement(name));
  RefreshChildren();
  return appended;
}

XmlNode XmlNode::AppendNameValue(std::u16string_view name, std::u16string_view value,
                                 std::u16string_view element) {
  XmlNode appended = AppendElement(element);
  appended.AddAttribute(u"name").SetValue(name);
  appended.AddAttribute(u"value").SetValue(value);
  return appended;
}

bool XmlNode::RemoveChild(const XmlNode& child) {
  if (IsValid() && child.IsValid() && node_.RemoveChild(child.node_)) RefreshChildren();
  return true;
}

XmlNode XmlNode::Clone() const {
  if (!IsValid()) return XmlNode();
  return XmlNode(owner_, dom_, dom_->Clone(node_));
}

std::u16string XmlNode::GetName() const {
  return IsValid() ? node_.Name() : std::u16string();
}

std::u16string XmlNode::GetXml() const {
  return IsValid() ? node_.Xml() : std::u16string();
}

std::u16string XmlNode::GetText() const {
  return IsValid() ? node_.FirstText().Value() : std::u16string();
}

XmlNodeList::XmlNodeList(XmlDocument* owner, std::shared_ptr<xml::Document> dom,
                         xml::NodeList nodes)
    : list_(std::move(nodes)), owner_(owner), dom_(std::move(dom)) {}

XmlNodeList::~XmlNodeList() = default;

XmlNode XmlNodeList::Item(int index) const {
  if (index < 0 || index >= Count()) return XmlNode();
  return XmlNode(owner_, dom_, list_[static_cast<size_t>(index)]);
}

}  // namespace common
