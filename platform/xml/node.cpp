#include "platform/xml/node.h"

#include <pugixml.hpp>

#include <bit>
#include <new>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "platform/os/text.h"

namespace xml {

namespace {

// pugixml's handles are one pointer to the node or attribute, made and read
// by calls into the library. Done here without those calls: a walk over a
// large document would otherwise pay two or three of them at every step.
static_assert(sizeof(pugi::xml_node) == sizeof(pugi::xml_node_struct*) &&
              std::is_trivially_copyable_v<pugi::xml_node>);
static_assert(sizeof(pugi::xml_attribute) == sizeof(pugi::xml_attribute_struct*) &&
              std::is_trivially_copyable_v<pugi::xml_attribute>);

pugi::xml_node Pugi(pugi::xml_node_struct* node) {
  return std::bit_cast<pugi::xml_node>(node);
}

pugi::xml_attribute Pugi(pugi::xml_attribute_struct* attribute) {
  return std::bit_cast<pugi::xml_attribute>(attribute);
}

pugi::xml_node_struct* Internal(pugi::xml_node node) {
  return std::bit_cast<pugi::xml_node_struct*>(node);
}

pugi::xml_attribute_struct* Internal(pugi::xml_attribute attribute) {
  return std::bit_cast<pugi::xml_attribute_struct*>(attribute);
}

// The DOM's UTF-8 as UTF-16 in `out`. Names and values are nearly always
// ASCII: those are widened in one pass, the rest is decoded in full.
void WideInto(const char* text, std::u16string& out) {
  const std::string_view utf8(text ? text : "");
  // A reused buffer is cut down rather than emptied and filled again.
  if (out.size() >= utf8.size())
    out.erase(utf8.size());
  else
    out.resize(utf8.size());
  unsigned char seen = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    seen |= byte;
    out[i] = byte;
  }
  if (seen >= 0x80) out = os::FromUtf8(utf8);
}

std::u16string Wide(const char* text) {
  std::u16string wide;
  if (text && *text) WideInto(text, wide);
  return wide;
}

// Programs ask the same few expressions again and again (one per attribute
// looked up, per element visited); compiling them once per thread keeps a
// query as cheap as the walk it does.
class QueryCache {
 public:
  // Null when the expression does not compile or gives no node set.
  const pugi::xpath_query* Get(std::u16string_view expression) {
    std::string key = os::ToUtf8(expression);
    auto found = queries_.find(key);
    if (found != queries_.end()) return found->second.get();
    if (queries_.size() >= kCapacity) queries_.clear();
    std::unique_ptr<pugi::xpath_query> query;
    try {
      query = std::make_unique<pugi::xpath_query>(key.c_str());
      if (!*query || query->return_type() != pugi::xpath_type_node_set) query.reset();
    } catch (const pugi::xpath_exception&) {
      query.reset();
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    const pugi::xpath_query* result = query.get();
    queries_.emplace(std::move(key), std::move(query));
    return result;
  }

 private:
  static constexpr size_t kCapacity = 256;
  std::unordered_map<std::string, std::unique_ptr<pugi::xpath_query>> queries_;
};

const pugi::xpath_query* Compiled(std::u16string_view expression) {
  thread_local QueryCache cache;
  return cache.Get(expression);
}

struct StringWriter : pugi::xml_writer {
  std::string text;
  void write(const void* data, size_t size) override {
    text.append(static_cast<const char*>(data), size);
  }
};

}  // namespace

std::u16string Attribute::Name() const {
  return Wide(Pugi(attribute_).name());
}

std::u16string Attribute::Value() const {
  return Wide(Pugi(attribute_).value());
}

void Attribute::ValueInto(std::u16string& out) const {
  WideInto(Pugi(attribute_).value(), out);
}

std::string_view Attribute::Utf8Name() const {
  return Pugi(attribute_).name();
}

std::string_view Attribute::Utf8Value() const {
  return Pugi(attribute_).value();
}

bool Attribute::SetValue(std::u16string_view value) {
  if (!attribute_) return false;
  return Pugi(attribute_).set_value(os::ToUtf8(value).c_str());
}

NodeType Node::Type() const {
  switch (Pugi(node_).type()) {
    case pugi::node_null:
      return NodeType::kNone;
    case pugi::node_document:
      return NodeType::kDocument;
    case pugi::node_element:
      return NodeType::kElement;
    case pugi::node_pcdata:
      return NodeType::kText;
    case pugi::node_cdata:
      return NodeType::kCData;
    case pugi::node_comment:
      return NodeType::kComment;
    case pugi::node_pi:
      return NodeType::kProcessingInstruction;
    case pugi::node_declaration:
      return NodeType::kDeclaration;
    case pugi::node_doctype:
      return NodeType::kDocumentType;
  }
  return NodeType::kNone;
}

std::u16string Node::Name() const {
  return Wide(Utf8Name().data());
}

std::string_view Node::Utf8Name() const {
  // Elements, instructions and the declaration have names of their own;
  // only nodes without one are named by kind.
  const char* own = Pugi(node_).name();
  if (*own) return own;
  switch (Type()) {
    case NodeType::kNone:
      return {};
    case NodeType::kDocument:
      return "#document";
    case NodeType::kText:
      return "#text";
    case NodeType::kCData:
      return "#cdata-section";
    case NodeType::kComment:
      return "#comment";
    case NodeType::kDocumentType:
      return "#doctype";
    default:
      return own;
  }
}

std::u16string Node::Value() const {
  return Wide(Pugi(node_).value());
}

bool Node::SetValue(std::u16string_view value) {
  if (!node_) return false;
  return Pugi(node_).set_value(os::ToUtf8(value).c_str());
}

Node Node::Parent() const {
  return Node(Internal(Pugi(node_).parent()));
}

NodeList Node::Children() const {
  // Gathered on the stack first, so the list is allocated once, at its size.
  constexpr size_t kGathered = 32;
  pugi::xml_node_struct* gathered[kGathered];
  size_t count = 0;
  NodeList children;
  for (pugi::xml_node_struct* child = Internal(Pugi(node_).first_child()); child;
       child = Internal(Pugi(child).next_sibling())) {
    if (count < kGathered) {
      gathered[count++] = child;
      continue;
    }
    if (count++ == kGathered) {
      children.reserve(kGathered * 2);
      for (pugi::xml_node_struct* early : gathered) children.emplace_back(early);
    }
    children.emplace_back(child);
  }
  if (count <= kGathered) {
    children.reserve(count);
    for (size_t i = 0; i < count; ++i) children.emplace_back(gathered[i]);
  }
  return children;
}

Node Node::FirstText() const {
  // Only elements and the document have children to look through.
  const pugi::xml_node node = Pugi(node_);
  const pugi::xml_node_type type = node.type();
  if (type != pugi::node_element && type != pugi::node_document) return Node();
  return Node(Internal(node.text().data()));
}

std::u16string Node::FirstTextValue() const {
  // The parser gives every text node a value, so the first with one is the
  // first text child.
  return Wide(Pugi(node_).child_value());
}

Node Node::FindChild(std::u16string_view element, std::u16string_view attribute,
                     std::u16string_view value) const {
  std::string name = os::ToUtf8(element);
  std::string attributeName = os::ToUtf8(attribute);
  std::string attributeValue = os::ToUtf8(value);
  return Node(Internal(Pugi(node_).find_child_by_attribute(name.c_str(), attributeName.c_str(),
                                                           attributeValue.c_str())));
}

Node Node::FindChildUtf8(const char* element, const char* attribute, const char* value) const {
  return Node(Internal(Pugi(node_).find_child_by_attribute(element, attribute, value)));
}

Attribute Node::FindAttributeUtf8(const char* name) const {
  // The declaration holds attributes too; they are not exposed. Asked only
  // of what was found, since most look-ups are on elements.
  const pugi::xml_node node = Pugi(node_);
  pugi::xml_attribute_struct* found = Internal(node.attribute(name));
  if (!found || node.type() != pugi::node_element) return Attribute();
  return Attribute(found);
}

Attribute Node::FindAttribute(std::u16string_view name) const {
  if (!HasAttributes()) return Attribute();
  std::string key = os::ToUtf8(name);
  return Attribute(Internal(Pugi(node_).attribute(key.c_str())));
}

std::vector<Attribute> Node::Attributes() const {
  std::vector<Attribute> attributes;
  if (!HasAttributes()) return attributes;
  for (pugi::xml_attribute a = Pugi(node_).first_attribute(); a; a = a.next_attribute())
    attributes.emplace_back(Internal(a));
  return attributes;
}

Attribute Node::ResetAttribute(std::u16string_view name) {
  if (!HasAttributes() || name.empty()) return Attribute();
  std::string key = os::ToUtf8(name);
  pugi::xml_node node = Pugi(node_);
  pugi::xml_attribute attribute = node.attribute(key.c_str());
  if (!attribute) attribute = node.append_attribute(key.c_str());
  if (!attribute || !attribute.set_value("")) return Attribute();
  return Attribute(Internal(attribute));
}

Node Node::SelectSingle(std::u16string_view xpath) const {
  if (!node_) return Node();
  const pugi::xpath_query* query = Compiled(xpath);
  if (!query) return Node();
  try {
    // The first node in document order that is not an attribute.
    pugi::xpath_node_set found = query->evaluate_node_set(Pugi(node_));
    found.sort();
    for (const pugi::xpath_node& n : found) {
      if (n.node()) return Node(Internal(n.node()));
    }
  } catch (const pugi::xpath_exception&) {
  } catch (const std::bad_alloc&) {
  }
  return Node();
}

NodeList Node::SelectAll(std::u16string_view xpath) const {
  NodeList nodes;
  if (!node_) return nodes;
  const pugi::xpath_query* query = Compiled(xpath);
  if (!query) return nodes;
  try {
    pugi::xpath_node_set found = query->evaluate_node_set(Pugi(node_));
    found.sort();
    nodes.reserve(found.size());
    for (const pugi::xpath_node& n : found) {
      if (n.node()) nodes.emplace_back(Internal(n.node()));
    }
  } catch (const pugi::xpath_exception&) {
    nodes.clear();
  } catch (const std::bad_alloc&) {
    nodes.clear();
  }
  return nodes;
}

Node Node::AppendChild(Node child) {
  pugi::xml_node parent = Pugi(node_);
  pugi::xml_node moved = Pugi(child.node_);
  if (!parent || !moved || moved.type() == pugi::node_document) return Node();
  if (parent.root() == moved.root()) {
    // pugixml refuses a move into the node's own subtree by giving nothing.
    return Node(Internal(parent.append_move(moved)));
  }
  return Node(Internal(parent.append_copy(moved)));
}

Node Node::AppendElement(std::u16string_view name) {
  if (name.empty()) return Node();
  std::string key = os::ToUtf8(name);
  return Node(Internal(Pugi(node_).append_child(key.c_str())));
}

bool Node::RemoveChild(Node child) {
  if (!node_ || !child.node_) return false;
  return Pugi(node_).remove_child(Pugi(child.node_));
}

std::u16string Node::Xml() const {
  if (!node_) return {};
  StringWriter writer;
  Pugi(node_).print(writer, "", pugi::format_raw, pugi::encoding_utf8);
  return os::FromUtf8(writer.text);
}

}  // namespace xml
