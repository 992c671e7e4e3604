/*
 * Wraps platform nodes and attributes in handles that carry a counted reference to their DOM, so a
 * handle made from another passes on the same owner and DOM. Look-ups turn a missing result into
 * an invalid handle, which later calls accept, so they can be chained without checks. Names come
 * from the DOM's shared table, and attribute values borrow its spare buffer. Changes to the tree
 * end by refreshing the child list this handle has already fetched.
 */
#include "common/xml_node.h"

#include "platform/os/text.h"

namespace common {

namespace {

// A looked-up name in UTF-8 for the DOM, without a copy on the heap for the
// short ASCII names that files use.
class Utf8Name {
 public:
  // Narrows the name into the buffer while OR-ing its units together, so one test at the end tells
  // whether they were all ASCII. With a 64-byte buffer, up to 63 units fit beside the terminator.
  // A single u'é' (0xE9) makes the test fail, and the narrowed bytes are dropped for a real
  // conversion.
  explicit Utf8Name(std::u16string_view name) {
    if (name.size() < sizeof(buffer_)) {
      char16_t seen = 0;
      for (size_t i = 0; i < name.size(); ++i) {
        seen |= name[i];
        buffer_[i] = static_cast<char>(name[i]);
      }
      buffer_[name.size()] = '\0';
      text_ = buffer_;
      if (seen < 0x80) return;
    }
    heap_ = os::ToUtf8(name);
    text_ = heap_.c_str();
  }
  // text_ may point into this object's own buffer_, so a member-wise copy would point into the
  // object it was copied from.
  Utf8Name(const Utf8Name&) = delete;
  Utf8Name& operator=(const Utf8Name&) = delete;

  const char* c_str() const { return text_; }

 private:
  char buffer_[64];
  std::string heap_;
  const char* text_ = nullptr;
};

}  // namespace

XmlAttribute::XmlAttribute(const XmlDomRef& dom, xml::Attribute attribute)
    : dom_(dom), node_(attribute) {
  // Leaves value_ without a string, which is how callers tell a missing attribute from one with an
  // empty value.
  if (!node_.IsValid()) return;
  if (dom_)
    value_.emplace(std::move(dom_->Spare()));
  else
    value_.emplace();
  node_.ValueInto(*value_);
}

XmlAttribute::~XmlAttribute() {
  // A handle that was moved from has a null dom_, so it does not offer its emptied string as the
  // spare.
  if (dom_ && value_) dom_->KeepSpare(*value_);
}

const std::u16string& XmlAttribute::GetName() const {
  static const std::u16string kNone;
  return dom_ && node_.IsValid() ? dom_->Name(node_.Utf8Name()) : kNone;
}

void XmlAttribute::SetValue(std::u16string_view text) {
  value_ = std::u16string(text);
  node_.SetValue(text);
}

XmlNode::XmlNode(XmlDocument* owner, const XmlDomRef& dom, xml::Node node)
    : owner_(owner), dom_(dom), node_(node) {}

// Copying name_ is sound because it points into the name table of the DOM that the copy also
// holds.
XmlNode::XmlNode(const XmlNode& other)
    : owner_(other.owner_), dom_(other.dom_), node_(other.node_), name_(other.name_) {}

XmlNode& XmlNode::operator=(const XmlNode& other) {
  if (this == &other) return *this;
  owner_ = other.owner_;
  dom_ = other.dom_;
  node_ = other.node_;
  name_ = other.name_;
  // The cached list belongs to the node held before, so pointers from an earlier Children() call
  // end here.
  childrenCache_.reset();
  return *this;
}

XmlNode::XmlNode(XmlNode&& other) noexcept
    : owner_(other.owner_), dom_(std::move(other.dom_)), node_(other.node_), name_(other.name_) {
  other.owner_ = nullptr;
  other.node_ = xml::Node();
}

XmlNode& XmlNode::operator=(XmlNode&& other) noexcept {
  if (this == &other) return *this;
  owner_ = other.owner_;
  dom_ = std::move(other.dom_);
  node_ = other.node_;
  name_ = other.name_;
  childrenCache_.reset();
  other.owner_ = nullptr;
  other.node_ = xml::Node();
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
    if (IsValid())
      childrenCache_.emplace(owner_, dom_, node_.Children());
    else
      childrenCache_.emplace();
  }
  return &*childrenCache_;
}

void XmlNode::RefreshChildren() {
  if (!childrenCache_) return;
  // Assigns into the existing list instead of making a new one, so a pointer that Children() gave
  // out stays good. Lists cached by other handles on the same node are not touched.
  if (IsValid())
    *childrenCache_ = XmlNodeList(owner_, dom_, node_.Children());
  else
    *childrenCache_ = XmlNodeList();
}

// For "link" on an element with no such attribute but a child Property Name="link" Value="a", the
// first pass finds the child, and the second reads its Value, "a". An attribute on the element
// itself wins over a Property child.
XmlAttribute XmlNode::Attribute(std::u16string_view name) const {
  if (!IsValid()) return XmlAttribute();
  // A Property element may give its Value as a Property of its own, and so
  // on: walked as a loop, so a deep chain costs no stack. The name is
  // converted for the DOM once, for both of its look-ups.
  xml::Node node = node_;
  // Must live as long as the loop, since wanted points into it until the first step down.
  const Utf8Name key(name);
  const char* wanted = key.c_str();
  for (;;) {
    xml::Attribute found = node.FindAttributeUtf8(wanted);
    if (found.IsValid()) return XmlAttribute(dom_, found);
    xml::Node property = node.FindChildUtf8("Property", "Name", wanted);
    if (!property.IsValid()) return XmlAttribute();
    node = property;
    wanted = "Value";
  }
}

XmlAttribute XmlNode::AddAttribute(std::u16string_view name) {
  // Only elements take attributes: for other nodes the DOM gives nothing.
  if (!IsValid()) return XmlAttribute();
  return XmlAttribute(dom_, node_.ResetAttribute(name));
}

XmlNode XmlNode::CreateElement(std::u16string_view name) const {
  // Needs only an owner and a DOM, not a valid node, because the new element is not attached to
  // this one.
  if (!owner_ || !dom_) return XmlNode();
  return XmlNode(owner_, dom_, dom_->Document().CreateElement(name));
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
  // If the append fails, the handle is invalid, both AddAttribute calls give empty attributes, and
  // the caller gets the invalid handle back.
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
  return XmlNode(owner_, dom_, dom_->Document().Clone(node_));
}

const std::u16string& XmlNode::GetName() const {
  static const std::u16string kNone;
  if (!IsValid()) return kNone;
  // Keeping a pointer is sound: an unordered_map does not move its elements when it grows, and
  // dom_ keeps the table alive.
  if (!name_) name_ = &dom_->Name(node_.Utf8Name());
  return *name_;
}

std::u16string XmlNode::GetXml() const {
  return IsValid() ? node_.Xml() : std::u16string();
}

std::u16string XmlNode::GetText() const {
  return IsValid() ? node_.FirstTextValue() : std::u16string();
}

XmlNodeList::XmlNodeList(XmlDocument* owner, const XmlDomRef& dom, xml::NodeList nodes)
    : list_(std::move(nodes)), owner_(owner), dom_(dom) {}

XmlNodeList::~XmlNodeList() = default;

XmlNode XmlNodeList::Item(int index) const {
  // Checked before the cast, which would turn -1 into a huge index.
  if (index < 0 || index >= Count()) return XmlNode();
  return XmlNode(owner_, dom_, list_[static_cast<size_t>(index)]);
}

}  // namespace common
