#include "launcher/launcher_menu.h"

#include <algorithm>
#include <climits>
#include <map>

#include "common/xml_document.h"
#include "common/xml_node.h"
#include "platform/os/text.h"

namespace launcher {

namespace {

using common::XmlNode;

std::u16string Text(const XmlNode& node, std::u16string_view name) {
  return node.Attribute(name).GetValue().value_or(u"");
}

int ToInt(long value) {
  return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

// The number before the first comma, leaving the rest in `text`; without a
// comma the number is 0 and `text` stays whole.
int TakeNumber(std::u16string_view& text) {
  size_t comma = text.find(u',');
  if (comma == std::u16string_view::npos) return 0;
  int value = ToInt(os::ParseDecimal(text.substr(0, comma)));
  text.remove_prefix(comma + 1);
  return value;
}

std::u16string PicturePath(std::u16string_view folder, const std::u16string& name) {
  return name.empty() ? std::u16string() : std::u16string(folder) + name;
}

}  // namespace

gfx::Rect ParseMenuRect(std::u16string_view text) {
  gfx::Rect rect;
  rect.left = TakeNumber(text);
  rect.top = TakeNumber(text);
  rect.right = TakeNumber(text);
  rect.bottom = ToInt(os::ParseDecimal(text));
  return rect;
}

void LauncherMenu::Clear() {
  background_.clear();
  actions_.clear();
}

bool LauncherMenu::Read(std::u16string_view folder) {
  Clear();
  common::XmlDocument document;
  if (!document.LoadViaText(std::u16string(folder) + std::u16string(kMenuFileName))) return false;
  XmlNode menu = document.Root()->SelectNode(u"menu");
  if (!menu.IsValid()) return false;

  background_ = PicturePath(folder, Text(menu.SelectNode(u"image"), u"normal"));

  // Action i is the first element whose idx attribute reads exactly as the
  // decimal text of i. One pass indexes them, so a long menu is not searched
  // once per action.
  std::map<std::u16string, XmlNode> byNumber;
  common::XmlNodeList numbered = menu.SelectNodes(u"action[@idx]");
  for (int i = 0, n = numbered.Count(); i < n; ++i) {
    XmlNode action = numbered.Item(i);
    byNumber.try_emplace(Text(action, u"idx"), action);
  }

  const int count = menu.SelectNodes(u"action").Count();
  actions_.resize(count);
  for (int i = 0; i < count; ++i) {
    MenuAction& action = actions_[i];
    action.number = i;
    auto found = byNumber.find(os::Format(u"%d", i));
    if (found == byNumber.end()) continue;
    const XmlNode& node = found->second;
    action.focusImage = PicturePath(folder, Text(node, u"focusimage"));
    action.param = Text(node, u"param");
    action.hint = Text(node, u"hint");
    action.rect = ParseMenuRect(Text(node, u"rect"));
  }
  return true;
}

}  // namespace launcher
