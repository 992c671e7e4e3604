#include "phone/installer/setup_script.h"

#include <cctype>

#include "common/provisioning_requests.h"
#include "phone/installer/install_names.h"
#include "platform/os/text.h"
#include "platform/xml/document.h"

namespace phone {
namespace {

constexpr std::u16string_view kCharacteristic = u"characteristic";
constexpr std::u16string_view kParm = u"parm";
constexpr std::u16string_view kHomeKey = u"HKCU\\ControlPanel\\Home";

bool IsIgnorable(const xml::Node& node) {
  switch (node.Type()) {
    case xml::NodeType::kComment:
    case xml::NodeType::kProcessingInstruction:
    case xml::NodeType::kDeclaration:
      return true;
    case xml::NodeType::kText:
    case xml::NodeType::kCData: {
      for (char16_t c : node.Value()) {
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') return false;
      }
      return true;
    }
    default:
      return false;
  }
}

std::u16string AttributeValue(const xml::Node& node, std::u16string_view name) {
  return node.FindAttribute(name).Value();
}

bool Translated(const xml::Node& node) {
  return os::EqualsNoCase(AttributeValue(node, u"translation"), u"install");
}

// The element children of a node; false when it holds anything else.
bool Elements(const xml::Node& node, std::vector<xml::Node>& elements) {
  elements.clear();
  for (const xml::Node& child : node.Children()) {
    if (IsIgnorable(child)) continue;
    if (child.Type() != xml::NodeType::kElement) return false;
    elements.push_back(child);
  }
  return true;
}

bool IsCharacteristic(const xml::Node& node, std::u16string_view type = {}) {
  if (node.Name() != kCharacteristic || !node.FindAttribute(u"type").IsValid()) return false;
  return type.empty() || os::EqualsNoCase(AttributeValue(node, u"type"), type);
}

struct Reader {
  SetupScript& script;
  std::u16string& error;

  bool Fail(std::u16string why) {
    error = std::move(why);
    return false;
  }

  bool Install(const xml::Node& install) {
    std::vector<xml::Node> children;
    if (!Elements(install, children)) return Fail(u"the Install characteristic holds text");
    for (const xml::Node& parm : children) {
      if (parm.Name() != kParm) return Fail(u"the Install characteristic holds no parm");
      if (os::EqualsNoCase(AttributeValue(parm, u"name"), u"AppName"))
        script.appName = AttributeValue(parm, u"value");
    }
    return true;
  }

  bool File(const xml::Node& file, SetupFolder& folder) {
    SetupFile entry;
    if (!RelativeInstallPath(AttributeValue(file, u"type"), entry.destination))
      return Fail(u"a file name that leaves its folder: " + AttributeValue(file, u"type"));
    std::vector<xml::Node> children, parms;
    if (!Elements(file, children) || children.size() != 1 ||
        !IsCharacteristic(children[0], u"Extract") || !Elements(children[0], parms))
      return Fail(u"a file that is not extracted: " + entry.destination);
    for (const xml::Node& parm : parms) {
      if (parm.Name() != kParm || !os::EqualsNoCase(AttributeValue(parm, u"name"), u"Source"))
        return Fail(u"an extraction with more than its source: " + entry.destination);
      entry.source = AttributeValue(parm, u"value");
    }
    if (entry.source.empty()) return Fail(u"a file without its source: " + entry.destination);
    folder.files.push_back(std::move(entry));
    return true;
  }

  bool Folder(const xml::Node& node) {
    SetupFolder folder;
    std::u16string type = AttributeValue(node, u"type");
    // Macros are expanded whether or not the folder asks for translation:
    // either way the result must be a phone folder.
    if (!InstallFolderPath(type, folder.path))
      return Fail(u"a folder the phone cannot hold: " + type);
    std::vector<xml::Node> children;
    if (!Elements(node, children)) return Fail(u"a folder holding text: " + type);
    for (const xml::Node& child : children) {
      if (!IsCharacteristic(child)) return Fail(u"a folder holding a parm: " + type);
      if (IsCharacteristic(child, u"MakeDir")) {
        std::vector<xml::Node> none;
        if (!Elements(child, none) || !none.empty()) return Fail(u"MakeDir with contents");
        continue;
      }
      if (!File(child, folder)) return false;
    }
    script.folders.push_back(std::move(folder));
    return true;
  }

  bool FileOperation(const xml::Node& operation) {
    std::vector<xml::Node> children;
    if (!Elements(operation, children)) return Fail(u"FileOperation holds text");
    for (const xml::Node& child : children) {
      if (!IsCharacteristic(child)) return Fail(u"FileOperation holds a parm");
      if (!Folder(child)) return false;
    }
    return true;
  }

  bool Home(const xml::Node& home) {
    std::vector<xml::Node> keys;
    if (!Elements(home, keys)) return Fail(u"Home holds text");
    for (const xml::Node& key : keys) {
      if (!IsCharacteristic(key, kHomeKey)) return Fail(u"Home names another key");
      std::vector<xml::Node> parms;
      if (!Elements(key, parms)) return Fail(u"the Home key holds text");
      for (const xml::Node& parm : parms) {
        if (parm.Name() != kParm) return Fail(u"the Home key holds more than values");
        SetupParm value;
        value.name = AttributeValue(parm, u"name");
        value.value = AttributeValue(parm, u"value");
        if (Translated(parm)) {
          std::u16string expanded;
          if (!ExpandInstallMacros(value.value, expanded))
            return Fail(u"an unknown folder macro in " + value.name);
          value.value = std::move(expanded);
        }
        script.homeParms.push_back(std::move(value));
      }
    }
    script.hasHome = true;
    return true;
  }

  bool Document(const xml::Node& root) {
    if (root.Name() != u"wap-provisioningdoc") return Fail(u"no wap-provisioningdoc");
    std::vector<xml::Node> children;
    if (!Elements(root, children)) return Fail(u"the document holds text");
    for (const xml::Node& child : children) {
      if (!IsCharacteristic(child)) return Fail(u"the document holds a parm");
      std::u16string type = AttributeValue(child, u"type");
      bool ok = true;
      if (os::EqualsNoCase(type, u"Install")) {
        ok = Install(child);
      } else if (os::EqualsNoCase(type, u"FileOperation")) {
        ok = FileOperation(child);
      } else if (os::EqualsNoCase(type, u"Registry")) {
        std::vector<xml::Node> entries;
        if (!Elements(child, entries) || !entries.empty())
          return Fail(u"registry settings, which this installer does not make");
      } else if (os::EqualsNoCase(type, u"Home")) {
        ok = Home(child);
      } else {
        return Fail(u"an unknown characteristic: " + type);
      }
      if (!ok) return false;
    }
    return true;
  }
};

bool DeclaresUtf8(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return true;
  if (bytes.substr(0, 5) != "<?xml") return false;
  std::string declaration(bytes.substr(0, bytes.find("?>")));
  for (char& c : declaration) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return declaration.find("utf-8") != std::string::npos;
}

}  // namespace

bool ParseSetupScript(std::string_view bytes, SetupScript& script, std::u16string& error) {
  script = SetupScript();
  error.clear();
  xml::Document document;
  xml::ParseResult parsed = DeclaresUtf8(bytes) ? document.ParseBytes(std::string(bytes))
                                                : document.Parse(os::FromCp1251(bytes));
  if (!parsed.ok()) {
    error = u"the setup document is not well formed";
    return false;
  }
  Reader reader{script, error};
  if (!reader.Document(document.DocumentElement())) {
    script = SetupScript();
    return false;
  }
  return true;
}

std::u16string HomeProvisioningDocument(const SetupScript& script) {
  if (!script.hasHome) return {};
  std::u16string document = u"<wap-provisioningdoc><characteristic type=\"Home\">";
  document += u"<characteristic type=\"HKCU\\ControlPanel\\Home\">";
  for (const SetupParm& parm : script.homeParms) {
    document += u"<parm name=\"" + common::EscapeXml(parm.name) + u"\" value=\"" +
                common::EscapeXml(parm.value) + u"\" />";
  }
  document += u"</characteristic></characteristic></wap-provisioningdoc>";
  return document;
}

}  // namespace phone
