// Handles on the nodes and attributes of an xml::Document. A handle is one
// pointer: copying it is free, an empty handle is valid and every query on
// it gives an empty result, every change to it does nothing.
//
// A handle is only as alive as its document: it must not be used after the
// Document is destroyed or reloaded, nor after its node (or an ancestor) was
// removed with RemoveChild, which destroys the removed subtree.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
struct xml_node_struct;
struct xml_attribute_struct;
}  // namespace pugi

namespace xml {

enum class NodeType {
  kNone,  // the empty handle
  kDocument,
  kElement,
  kText,
  kCData,
  kComment,
  kProcessingInstruction,
  kDeclaration,
  kDocumentType,
};

class Attribute {
 public:
  Attribute() = default;
  explicit Attribute(pugi::xml_attribute_struct* attribute) : attribute_(attribute) {}

  bool IsValid() const { return attribute_ != nullptr; }
  std::u16string Name() const;
  std::u16string Value() const;
  // The value written into `out`, reusing its buffer.
  void ValueInto(std::u16string& out) const;
  // The same as the DOM keeps them, without a conversion.
  std::string_view Utf8Name() const;
  std::string_view Utf8Value() const;
  // False for the empty handle.
  bool SetValue(std::u16string_view value);

  pugi::xml_attribute_struct* Raw() const { return attribute_; }
  friend bool operator==(const Attribute&, const Attribute&) = default;

 private:
  pugi::xml_attribute_struct* attribute_ = nullptr;
};

class Node;
using NodeList = std::vector<Node>;

class Node {
 public:
  Node() = default;
  explicit Node(pugi::xml_node_struct* node) : node_(node) {}

  bool IsValid() const { return node_ != nullptr; }
  NodeType Type() const;
  // Element and processing-instruction names are their own; other nodes are
  // named by kind: "#document", "#text", "#cdata-section", "#comment".
  std::u16string Name() const;
  // The same in UTF-8, as the DOM keeps it: valid until the node changes.
  std::string_view Utf8Name() const;
  // Text, CDATA, comment and processing-instruction content; empty for
  // elements and the document.
  std::u16string Value() const;
  bool SetValue(std::u16string_view value);

  Node Parent() const;
  // Every child in document order, and the first text (or CDATA) child.
  NodeList Children() const;
  Node FirstText() const;
  // FirstText().Value() in one step.
  std::u16string FirstTextValue() const;
  // The first child element called `element` whose attribute `attribute`
  // equals `value`.
  Node FindChild(std::u16string_view element, std::u16string_view attribute,
                 std::u16string_view value) const;
  // The same with names and value already in UTF-8, for callers that look
  // the same name up more than once.
  Node FindChildUtf8(const char* element, const char* attribute, const char* value) const;

  // Only elements carry attributes (the declaration's are not exposed).
  bool HasAttributes() const { return Type() == NodeType::kElement; }
  Attribute FindAttribute(std::u16string_view name) const;
  Attribute FindAttributeUtf8(const char* name) const;
  std::vector<Attribute> Attributes() const;
  // The attribute of that name, created at the end when missing, otherwise
  // kept in its place; its value is emptied either way.
  Attribute ResetAttribute(std::u16string_view name);

  // XPath 1.0 with this node as the context. An expression that does not
  // compile, or that does not give a node set, selects nothing; attributes
  // the expression selects are left out.
  Node SelectSingle(std::u16string_view xpath) const;
  NodeList SelectAll(std::u16string_view xpath) const;

  // Appends `child` as the last child. A node of the same document moves
  // (refused when that would put a node inside itself); a node of another
  // document (or of the same document's detached nodes) is copied. Returns
  // the node now in place, empty when nothing was appended.
  Node AppendChild(Node child);
  Node AppendElement(std::u16string_view name);
  // Removes and destroys a child; false when it is not a child of this node.
  bool RemoveChild(Node child);

  // The node serialised as it is, without indentation.
  std::u16string Xml() const;

  pugi::xml_node_struct* Raw() const { return node_; }
  friend bool operator==(const Node&, const Node&) = default;

 private:
  pugi::xml_node_struct* node_ = nullptr;
};

}  // namespace xml
