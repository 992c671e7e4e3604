// Reading a package's setup document: its file operations, shortcuts,
// registry values and home-screen settings, each checked as it is read so
// that a document is refused whole, with its reason, before anything is
// installed. One file because the readers of the characteristics share the
// document walk and the checks of what the phone can hold; split it by
// characteristic if it grows further.
#include "phone/installer/setup_script.h"

#include <cctype>

#include "common/provisioning_requests.h"
#include "phone/installer/install_names.h"
#include "platform/os/registry.h"
#include "platform/os/text.h"
#include "platform/xml/document.h"

namespace phone {
namespace {

constexpr std::u16string_view kCharacteristic = u"characteristic";
constexpr std::u16string_view kParm = u"parm";
// The one key a Home section may name. HomeProvisioningDocument spells the same path out in its
// text, so the two must change together.
constexpr std::u16string_view kHomeKey = u"HKCU\\ControlPanel\\Home";

// Text counts as ignorable only when it is all blanks, tabs and line ends, the indentation between
// elements. An element falls to the default and is kept by Elements.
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

// Asks whether macros in this value are to be expanded. Without translation="install" a text such
// as "%CE1%" is stored as it stands.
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

// The element name is compared exactly, the type without regard to case. With no type given, any
// characteristic that has a type attribute passes; one without the attribute never does.
bool IsCharacteristic(const xml::Node& node, std::u16string_view type = {}) {
  if (node.Name() != kCharacteristic || !node.FindAttribute(u"type").IsValid()) return false;
  return type.empty() || os::EqualsNoCase(AttributeValue(node, u"type"), type);
}

// Keeps messages short: a text of 100 characters is shown as its first 80 and an ellipsis.
std::u16string Quoted(std::u16string_view text) {
  return u"«" + std::u16string(text.substr(0, 80)) + (text.size() > 80 ? u"…»" : u"»");
}

// The registry root a key path of the document starts with.
bool SplitRegistryRoot(std::u16string_view path, os::RegRoot& root, std::u16string& rest) {
  // With no backslash the whole path is the root name and rest is empty. "HKCU" alone therefore
  // passes here and is refused later by RegistryKey, which accepts no empty key name.
  const size_t slash = path.find(u'\\');
  const std::u16string_view first = path.substr(0, slash);
  if (os::EqualsNoCase(first, u"HKCU") || os::EqualsNoCase(first, u"HKEY_CURRENT_USER")) {
    root = os::kHkeyCurrentUser;
  } else if (os::EqualsNoCase(first, u"HKLM") || os::EqualsNoCase(first, u"HKEY_LOCAL_MACHINE")) {
    root = os::kHkeyLocalMachine;
  } else {
    return false;
  }
  rest = slash == std::u16string_view::npos ? std::u16string()
                                            : std::u16string(path.substr(slash + 1));
  return true;
}

// The platform's own settings, which no package changes: the shell's
// handlers, the installer's records, the phone's language.
bool IsPlatformKey(os::RegRoot root, std::u16string_view path) {
  if (root != os::kHkeyLocalMachine) return false;
  // Matches the key itself or anything below it, but not a longer name: "System\Locale\1" is under
  // "System\Locale", "System\Locales" is not.
  auto under = [&](std::u16string_view key) {
    return path.size() >= key.size() && os::EqualsNoCase(path.substr(0, key.size()), key) &&
           (path.size() == key.size() || path[key.size()] == u'\\');
  };
  return under(u"Software\\Stylekit") || under(u"System\\Locale");
}

// Appends UTF-16 with the low byte first and a two-byte zero at the end: "A" gives 41 00 00 00. It
// appends and does not clear, which lets the string list call it once per string.
void PutText(std::vector<uint8_t>& data, std::u16string_view text) {
  for (char16_t c : text) {
    data.push_back(static_cast<uint8_t>(c & 0xFF));
    data.push_back(static_cast<uint8_t>(c >> 8));
  }
  data.push_back(0);
  data.push_back(0);
}

// A decimal number (or 0x and hexadecimal digits) that fits 32 bits; a
// negative one is stored as its two's complement.
bool ParseRegistryNumber(std::u16string_view text, uint32_t& number) {
  bool negative = false;
  if (!text.empty() && text.front() == u'-') {
    negative = true;
    text.remove_prefix(1);
  }
  int base = 10;
  // A bare "0x" is too short for this test, stays decimal and fails on its "x". The sign is taken
  // off first, so "-0x10" is accepted and stored as 0xFFFFFFF0.
  if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // Ten digits hold the largest decimal value, 4294967295, and keep the 64-bit sum from
  // overflowing: even ten hexadecimal digits need only 40 bits.
  if (text.empty() || text.size() > 10) return false;
  uint64_t value = 0;
  for (char16_t c : text) {
    int digit = -1;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    if (base == 16 && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    if (base == 16 && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    if (digit < 0) return false;
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
  }
  // Negative numbers go down to -2147483648, stored as 0x80000000; positive ones go up to
  // 4294967295. "-1" becomes 0xFFFFFFFF, and the mask below turns "-0" into 0, where the
  // subtraction alone would give 0x100000000.
  if (negative ? value > 0x80000000ull : value > 0xFFFFFFFFull) return false;
  number = static_cast<uint32_t>(negative ? (0x100000000ull - value) & 0xFFFFFFFFull : value);
  return true;
}

// Walks the document from Document downwards and fills script as it goes. Each reading method
// returns false with error already set, and callers pass the false on without touching the text.
// After a failure script is half filled, so ParseSetupScript has to reset it. The counters run
// over the whole document, not per folder or key.
struct Reader {
  SetupScript& script;
  std::u16string& error;
  size_t registryValues = 0;
  size_t shortcuts = 0;

  bool Fail(std::u16string why) {
    error = std::move(why);
    return false;
  }
  bool Unsupported(std::u16string_view what) {
    return Fail(u"документ установки просит то, чего установщик не делает: " +
                std::u16string(what));
  }
  bool BadName(NameFault fault, std::u16string_view name) {
    return Fail(fault == NameFault::kLeavesFolder
                    ? u"имя " + Quoted(name) + u" выводит за пределы папки"
                    : u"имя " + Quoted(name) + u" телефон не может хранить");
  }

  bool Install(const xml::Node& install) {
    std::vector<xml::Node> children;
    if (!Elements(install, children)) return Unsupported(u"текст в Install");
    for (const xml::Node& parm : children) {
      if (parm.Name() != kParm) return Unsupported(u"Install с вложенной частью");
      // Other parameters of Install are accepted and ignored. If AppName is repeated, the last one
      // holds.
      if (os::EqualsNoCase(AttributeValue(parm, u"name"), u"AppName"))
        script.appName = AttributeValue(parm, u"value");
    }
    return true;
  }

  // The caller has already set entry.destination, which the messages use. Whether the cabinet
  // really has the source is not known here; PlanFromScript looks it up.
  bool Extract(const xml::Node& extract, SetupFile& entry) {
    std::vector<xml::Node> parms;
    if (!Elements(extract, parms)) return Unsupported(u"текст в Extract");
    for (const xml::Node& parm : parms) {
      if (parm.Name() != kParm || !os::EqualsNoCase(AttributeValue(parm, u"name"), u"Source"))
        return Unsupported(u"Extract не только с Source (" + entry.destination + u")");
      entry.source = AttributeValue(parm, u"value");
    }
    if (entry.source.empty()) return Unsupported(u"файл без источника: " + entry.destination);
    return true;
  }

  bool Shortcut(const xml::Node& node, SetupShortcut& shortcut) {
    std::vector<xml::Node> parms;
    if (!Elements(node, parms)) return Unsupported(u"текст в Shortcut");
    std::u16string source;
    for (const xml::Node& parm : parms) {
      if (parm.Name() != kParm || !os::EqualsNoCase(AttributeValue(parm, u"name"), u"Source"))
        return Unsupported(u"Shortcut не только с Source (" + shortcut.name + u")");
      source = AttributeValue(parm, u"value");
    }
    // The target must be a file of this phone: an absolute phone path whose
    // every part is a name, after the folder macros.
    std::u16string target;
    // The bare root is a valid folder path but no file, so it needs its own test. Nothing checks
    // that the target exists, since the package may be about to install it.
    if (source.empty() || !InstallFolderPath(source, target) || target == u"\\")
      return Fail(u"ярлык " + Quoted(shortcut.name) + u" указывает за пределы телефона: " +
                  Quoted(source));
    shortcut.target = std::move(target);
    return true;
  }

  // One file of a folder, where the type attribute is the destination name and the single child
  // says where it comes from. The name may hold subfolders: "bin/tool.dll" is kept as
  // "bin\tool.dll".
  bool FolderEntry(const xml::Node& node, SetupFolder& folder) {
    const std::u16string type = AttributeValue(node, u"type");
    std::u16string name;
    if (const NameFault fault = CheckInstallName(type, name); fault != NameFault::kNone)
      return BadName(fault, type);
    std::vector<xml::Node> children;
    if (!Elements(node, children) || children.size() != 1 || !IsCharacteristic(children[0]))
      return Unsupported(u"файл без Extract или Shortcut: " + name);
    if (IsCharacteristic(children[0], u"Extract")) {
      SetupFile entry{name, {}};
      if (!Extract(children[0], entry)) return false;
      folder.files.push_back(std::move(entry));
      return true;
    }
    if (IsCharacteristic(children[0], u"Shortcut")) {
      // Counts before comparing, so exactly kMaxSetupShortcuts are allowed in the document and the
      // next one fails.
      if (++shortcuts > kMaxSetupShortcuts) return Fail(u"слишком много ярлыков");
      SetupShortcut shortcut{name, {}};
      if (!Shortcut(children[0], shortcut)) return false;
      folder.shortcuts.push_back(std::move(shortcut));
      return true;
    }
    return Unsupported(AttributeValue(children[0], u"type") + u" для " + name);
  }

  bool Folder(const xml::Node& node) {
    SetupFolder folder;
    std::u16string type = AttributeValue(node, u"type");
    // Macros are expanded whether or not the folder asks for translation:
    // either way the result must be a phone folder.
    if (!InstallFolderPath(type, folder.path)) {
      // Expanded a second time only to pick the message: an unknown macro, or a path that is no
      // phone folder.
      std::u16string expanded;
      if (!ExpandInstallMacros(type, expanded))
        return Unsupported(u"неизвестная папка " + Quoted(type));
      return Fail(u"папка " + Quoted(type) + u" выводит за пределы телефона");
    }
    std::vector<xml::Node> children;
    if (!Elements(node, children)) return Unsupported(u"текст в папке " + type);
    for (const xml::Node& child : children) {
      if (!IsCharacteristic(child)) return Unsupported(u"parm в папке " + type);
      // Needs no action of its own, because PlanFromScript lists every folder that gets this far,
      // and InstallPackage makes each one, even one without files.
      if (IsCharacteristic(child, u"MakeDir")) {
        std::vector<xml::Node> none;
        if (!Elements(child, none) || !none.empty()) return Unsupported(u"MakeDir с содержимым");
        continue;
      }
      if (!FolderEntry(child, folder)) return false;
    }
    script.folders.push_back(std::move(folder));
    return true;
  }

  bool FileOperation(const xml::Node& operation) {
    std::vector<xml::Node> children;
    if (!Elements(operation, children)) return Unsupported(u"текст в FileOperation");
    for (const xml::Node& child : children) {
      if (!IsCharacteristic(child)) return Unsupported(u"parm в FileOperation");
      if (!Folder(child)) return false;
    }
    return true;
  }

  // Builds the bytes of one value in the form its registry type stores, then adds it to the key.
  // Key is an element of script.registry, so nothing called from here may grow that list.
  bool RegistryValue(const xml::Node& parm, SetupRegistryKey& key) {
    const std::u16string keyName = RegistryKeyName(key);
    if (parm.Name() != kParm) return Unsupported(parm.Name() + u" в разделе реестра " + keyName);
    if (++registryValues > kMaxSetupRegistryValues)
      return Fail(
          os::Format(u"больше %d значений реестра", static_cast<int>(kMaxSetupRegistryValues)));
    os::RegValueWrite value;
    value.name = AttributeValue(parm, u"name");
    if (value.name.size() > os::kMaxValueNameLength)
      return Fail(u"имя значения длиннее, чем хранит реестр, в " + keyName);
    std::u16string text = AttributeValue(parm, u"value");
    // Done before the type is looked at, so expansion applies to numbers and string lists as well
    // as to plain strings.
    if (Translated(parm)) {
      std::u16string expanded;
      if (!ExpandInstallMacros(text, expanded))
        return Unsupported(u"неизвестная папка в значении " + Quoted(value.name));
      text = std::move(expanded);
    }
    const std::u16string type = AttributeValue(parm, u"datatype");
    if (type.empty() || os::EqualsNoCase(type, u"string")) {
      value.type = os::kRegSz;
      PutText(value.data, text);
    } else if (os::EqualsNoCase(type, u"integer")) {
      uint32_t number = 0;
      if (!ParseRegistryNumber(text, number))
        return Fail(u"число " + Quoted(text) + u" значения " + Quoted(value.name) +
                    u" не помещается в 32 бита");
      value.type = os::kRegDword;
      // Lowest byte first: 258, which is 0x102, becomes 02 01 00 00.
      for (int i = 0; i < 4; ++i) value.data.push_back(static_cast<uint8_t>(number >> (8 * i)));
    } else if (os::EqualsNoCase(type, u"multiplestring")) {
      value.type = os::kRegMultiSz;
      size_t start = 0;
      // Each string is stored with its own terminator and one more zero character closes the list,
      // so "a" and "b" take 10 bytes. An empty text gives just the closing zero.
      while (start < text.size()) {
        size_t end = text.find(kMultiStringSeparator, start);
        if (end == std::u16string::npos) end = text.size();
        // An empty string in the middle would look like the end of the list, and whatever followed
        // would be lost to a reader. One separator at the very end is accepted, as the loop stops
        // there.
        if (end == start) return Fail(u"пустая строка в значении " + Quoted(value.name));
        PutText(value.data, std::u16string_view(text).substr(start, end - start));
        start = end + 1;
      }
      value.data.push_back(0);
      value.data.push_back(0);
    } else {
      return Fail(u"тип значения " + Quoted(type) + u" (" + keyName + u"\\" + value.name +
                  u") телефон не хранит");
    }
    // Measured on the finished bytes, terminators included.
    if (value.data.size() > os::kMaxValueSize)
      return Fail(u"значение " + Quoted(value.name) + u" больше, чем хранит реестр");
    key.values.push_back(std::move(value));
    return true;
  }

  // Reads one key and, by recursion, the keys nested in it. At the top, where parent is null, the
  // type starts with a root name; below that it is relative, so "B" inside "HKCU\Software\A"
  // becomes "Software\A\B" under the same root.
  bool RegistryKey(const xml::Node& node, const SetupRegistryKey* parent) {
    SetupRegistryKey key;
    const std::u16string type = AttributeValue(node, u"type");
    if (parent) {
      key.root = parent->root;
      key.path = parent->path + u"\\" + type;
    } else if (!SplitRegistryRoot(type, key.root, key.path)) {
      return Fail(u"раздел реестра " + Quoted(type) + u" не в HKCU и не в HKLM");
    }
    // The registry's own rules for key names.
    size_t start = 0;
    // Tests each part of the joined path separately. A doubled or trailing backslash leaves an
    // empty part and is refused, and the "<=" is what brings a trailing one to light.
    while (start <= key.path.size()) {
      size_t end = key.path.find(u'\\', start);
      if (end == std::u16string::npos) end = key.path.size();
      const size_t length = end - start;
      if (length == 0 || length > os::kMaxKeyNameLength)
        return Fail(u"имя раздела реестра " + Quoted(type) + u" реестр не хранит");
      start = end + 1;
    }
    // Must look at the joined path: "Locale" nested in "HKLM\System" seems harmless alone but
    // names a platform key.
    if (IsPlatformKey(key.root, key.path))
      return Fail(u"раздел реестра " + Quoted(RegistryKeyName(key)) + u" принадлежит телефону");
    if (script.registry.size() >= kMaxSetupRegistryKeys)
      return Fail(u"слишком много разделов реестра");
    std::vector<xml::Node> children;
    if (!Elements(node, children)) return Unsupported(u"текст в разделе реестра " + type);
    // An index and not a reference, because nested keys are appended to the same vector, which may
    // then move its elements. The parent goes in before its children, so keys are later written in
    // document order.
    const size_t index = script.registry.size();
    script.registry.push_back(std::move(key));
    for (const xml::Node& child : children) {
      if (IsCharacteristic(child)) {
        // Copied for the same reason: a pointer into script.registry could dangle once the nested
        // call appends its own key.
        const SetupRegistryKey copy = script.registry[index];
        if (!RegistryKey(child, &copy)) return false;
        continue;
      }
      if (!RegistryValue(child, script.registry[index])) return false;
    }
    return true;
  }

  bool Registry(const xml::Node& registry) {
    std::vector<xml::Node> keys;
    if (!Elements(registry, keys)) return Unsupported(u"текст в Registry");
    for (const xml::Node& key : keys) {
      if (!IsCharacteristic(key))
        return Unsupported(key.Name() + u" " + Quoted(AttributeValue(key, u"type")) +
                           u" в Registry");
      if (!RegistryKey(key, nullptr)) return false;
    }
    return true;
  }

  // Gathers the Home values as name and text, with no check of what they mean. They are not
  // written as registry values by the installer but passed on through HomeProvisioningDocument.
  bool Home(const xml::Node& home) {
    std::vector<xml::Node> keys;
    if (!Elements(home, keys)) return Unsupported(u"текст в Home");
    for (const xml::Node& key : keys) {
      if (!IsCharacteristic(key, kHomeKey))
        return Unsupported(u"Home для другого раздела: " + AttributeValue(key, u"type"));
      std::vector<xml::Node> parms;
      if (!Elements(key, parms)) return Unsupported(u"текст в Home");
      for (const xml::Node& parm : parms) {
        if (parm.Name() != kParm) return Unsupported(u"в Home не только значения");
        SetupParm value;
        value.name = AttributeValue(parm, u"name");
        value.value = AttributeValue(parm, u"value");
        if (Translated(parm)) {
          std::u16string expanded;
          if (!ExpandInstallMacros(value.value, expanded))
            return Unsupported(u"неизвестная папка в " + value.name);
          value.value = std::move(expanded);
        }
        script.homeParms.push_back(std::move(value));
      }
    }
    // Set even when the section holds no values; InstallPackage then still sends a document to the
    // provisioning service.
    script.hasHome = true;
    return true;
  }

  // Sections may come in any order and more than once, each adding to script. Their order does not
  // carry over to the installation, which does files, then registry, then Home. An unknown section
  // refuses the document, so nothing it asks for is silently left out.
  bool Document(const xml::Node& root) {
    if (root.Name() != u"wap-provisioningdoc") return Unsupported(u"не wap-provisioningdoc");
    std::vector<xml::Node> children;
    if (!Elements(root, children)) return Unsupported(u"текст в документе");
    for (const xml::Node& child : children) {
      if (!IsCharacteristic(child)) return Unsupported(child.Name() + u" в документе");
      std::u16string type = AttributeValue(child, u"type");
      bool ok = true;
      if (os::EqualsNoCase(type, u"Install")) {
        ok = Install(child);
      } else if (os::EqualsNoCase(type, u"FileOperation")) {
        ok = FileOperation(child);
      } else if (os::EqualsNoCase(type, u"Registry")) {
        ok = Registry(child);
      } else if (os::EqualsNoCase(type, u"Home")) {
        ok = Home(child);
      } else {
        return Unsupported(type);
      }
      if (!ok) return false;
    }
    return true;
  }
};

// True for a byte order mark or an XML declaration that mentions utf-8 in any case. Everything
// else is read as code page 1251, so a UTF-8 document that declares nothing would have its
// Cyrillic letters misread.
bool DeclaresUtf8(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return true;
  if (bytes.substr(0, 5) != "<?xml") return false;
  std::string declaration(bytes.substr(0, bytes.find("?>")));
  // The cast to unsigned char matters because tolower is undefined for negative values, which
  // bytes above 127 have where char is signed.
  for (char& c : declaration) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return declaration.find("utf-8") != std::string::npos;
}

}  // namespace

// Both outputs are reset first, so results of an earlier call do not mix in. On failure script is
// empty again and error holds the reason; on success error is empty.
bool ParseSetupScript(std::string_view bytes, SetupScript& script, std::u16string& error) {
  script = SetupScript();
  error.clear();
  xml::Document document;
  xml::ParseResult parsed = DeclaresUtf8(bytes) ? document.ParseBytes(std::string(bytes))
                                                : document.Parse(os::FromCp1251(bytes));
  if (!parsed.ok()) {
    error = u"документ установки повреждён";
    return false;
  }
  Reader reader{script, error};
  if (!reader.Document(document.DocumentElement())) {
    script = SetupScript();
    return false;
  }
  return true;
}

// Rebuilds the Home section as a document of its own, with just the values that Reader collected.
// Names and values were unescaped by parsing, so they are escaped again; a quotation mark in a
// value would otherwise end its attribute early. Without a Home section the result is empty.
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

namespace phone {

// Gives the short form for messages, such as "HKCU\Software\A". Any root but the local machine is
// shown as HKCU, which holds because SplitRegistryRoot yields only these two.
std::u16string RegistryKeyName(const SetupRegistryKey& key) {
  return (key.root == os::kHkeyLocalMachine ? u"HKLM\\" : u"HKCU\\") + key.path;
}

}  // namespace phone
