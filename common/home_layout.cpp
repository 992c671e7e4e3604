/*
 * Reads a home-screen XML file into a HomeLayout that the renderer can draw without going back to
 * the XML. The shorter Load forms fill in the language and the scale and end in the longest one,
 * which clears the model first, so nothing of an earlier layout survives. It takes the background,
 * title and colours, then walks the plug-ins once, stacking them in the file's own units and
 * scaling each just before storing it. Image names become paths here, but no picture is opened.
 */
#include "common/home_layout.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "common/xml_document.h"
#include "common/xml_node.h"
#include "platform/os/locale.h"
#include "platform/os/text.h"

namespace common {

namespace {

std::optional<std::u16string> Value(const XmlNode& node, std::u16string_view name) {
  return node.Attribute(name).GetValue();
}

// An absent attribute and an empty one look alike here; Number and Colour use Value because they
// treat the two differently.
std::u16string Text(const XmlNode& node, std::u16string_view name) {
  return Value(node, name).value_or(u"");
}

// The phone's C library saturates at the ends of its 32-bit long.
int ToInt(long value) {
  return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

int Number(const XmlNode& node, std::u16string_view name, int missing) {
  std::optional<std::u16string> text = Value(node, name);
  // The default covers only an absent attribute; one that is present but empty still goes to the
  // parser.
  return text ? ToInt(os::ParseDecimal(*text)) : missing;
}

// Layout files write colours as "#RRGGBB"; the first character is skipped
// whatever it is, so a value written without "#" loses its first digit.
gfx::Color Colour(const std::optional<std::u16string>& text) {
  if (!text) return kMissingColor;
  std::u16string_view digits(*text);
  // substr(1) throws on an empty string, hence the test. An empty value therefore gives black,
  // while an absent one gives kMissingColor.
  unsigned long value = digits.empty() ? 0 : os::ParseHex(digits.substr(1));
  return gfx::Rgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

// A bare file name lives beside the layout file. An empty name stays empty:
// it means "no image", not the layout's folder.
std::u16string ImagePath(std::u16string_view folder, std::u16string name) {
  if (name.empty() || name.find(u'\\') != std::u16string::npos) return name;
  return std::u16string(folder) + name;
}

int Scaled(int value, int scale) {
  // The product is taken in 64 bits and the quotient is cut towards zero: 25 at 70 percent is 1750
  // / 100, so 17.
  return static_cast<int>(static_cast<int64_t>(value) * scale / 100);
}

}  // namespace

// The renderer takes an empty bitmap as not loaded yet, so the next draw decodes the files again.
void PluginLayout::DropCachedImages() {
  cachedBackground = gfx::Bitmap();
  cachedButtons = gfx::Bitmap();
  cachedButtonMask = gfx::Bitmap();
}

void HomeLayout::Clear() {
  path_.clear();
  displayName_.clear();
  backgroundImage_.clear();
  backgroundAtTop_ = false;
  trayLeftColor_ = trayRightColor_ = buttonFaceColor_ = kMissingColor;
  plugins_.clear();
  preview_ = gfx::Bitmap();
}

bool HomeLayout::Load(std::u16string_view path) {
  return Load(path, os::UserLanguage());
}

bool HomeLayout::Load(std::u16string_view path, uint16_t languageId) {
  return Load(path, languageId, kPreviewScale);
}

bool HomeLayout::Load(std::u16string_view path, uint16_t languageId, int scale) {
  Clear();
  scale_ = std::clamp(scale, 1, kFullScale);
  XmlDocument document;
  if (!document.Load(path)) return false;
  path_ = path;
  std::u16string_view folder(path_);
  // Without a backslash rfind gives npos, and npos + 1 wraps to 0: the folder is empty and bare
  // names stay bare. The view points into path_, which must not change while it is in use.
  folder = folder.substr(0, folder.rfind(u'\\') + 1);

  XmlNode home = document.Root()->SelectNode(u"home");
  // A readable file without a home element counts as loaded, with only its path and scale set.
  if (!home.IsValid()) return true;

  XmlNode background = home.SelectNode(u"background");
  if (background.IsValid()) {
    backgroundImage_ = ImagePath(folder, Text(background, u"bgimage"));
    backgroundAtTop_ = os::EqualsNoCase(Text(background, u"valign"), u"top");
  }

  // %lx drops leading zeros, so the format supplies one: 0x0419 prints as 419 and becomes
  // "0x0419".
  const char16_t* titleFormat =
      languageId < 0x1000 ? u"title[@lang=\"0x0%lx\"]" : u"title[@lang=\"0x%lx\"]";
  XmlNode title = home.SelectNode(os::Format(titleFormat, static_cast<unsigned long>(languageId)));
  if (!title.IsValid()) title = home.SelectNode(u"title");
  if (title.IsValid()) displayName_ = title.GetText();

  XmlNode scheme = home.SelectNode(u"scheme");
  auto schemeColour = [&scheme](std::u16string_view name) {
    XmlNode color = scheme.SelectNode(os::Format(u"color[@name=\"%s\"]", name));
    return Colour(Value(color, u"value"));
  };
  trayLeftColor_ = schemeColour(u"COLOR_TRAYGRADLEFT");
  trayRightColor_ = schemeColour(u"COLOR_TRAYGRADRIGHT");
  buttonFaceColor_ = schemeColour(u"COLOR_BTNFACE");

  // Plug-ins stack from the top; only the first one offering a "selected"
  // format is drawn selected.
  int64_t placed = 0;
  bool selectionPending = true;
  XmlNodeList plugins = home.SelectNodes(u"plugin");
  for (int i = 0, count = plugins.Count(); i < count; ++i) {
    XmlNode node = plugins.Item(i);
    PluginLayout plugin;
    plugin.top = static_cast<int>(std::clamp<int64_t>(placed, INT_MIN, INT_MAX));
    plugin.height = Number(node, u"height", 0);
    plugin.clsid = Text(node, u"clsid");

    XmlNode pluginBackground = node.SelectNode(u"background");
    if (pluginBackground.IsValid()) {
      // Leaving here, before the height is added, means a hidden plug-in takes no room and does
      // not use up the selection. This format is the plug-in's own child; the ones searched below
      // belong to its background.
      if (os::EqualsNoCase(Text(node.SelectNode(u"format"), u"visible"), u"false")) continue;
      plugin.backgroundImage = Text(pluginBackground, u"bgimage");
      XmlNodeList formats = pluginBackground.SelectNodes(u"format");
      XmlNode chosen;
      if (selectionPending) {
        for (int f = 0, n = formats.Count(); f < n && !chosen.IsValid(); ++f) {
          XmlNode format = formats.Item(f);
          if (os::EqualsNoCase(Text(format, u"state"), u"selected")) chosen = format;
        }
        if (chosen.IsValid()) selectionPending = false;
      }
      // Reached without a choice when an earlier plug-in took the selection or this one has no
      // "selected" format.
      for (int f = 0, n = formats.Count(); f < n && !chosen.IsValid(); ++f) {
        XmlNode format = formats.Item(f);
        if (os::EqualsNoCase(Text(format, u"state"), u"unselected")) chosen = format;
      }
      // An image named on the background itself wins over the format's, though the format found
      // has still used up the selection.
      if (chosen.IsValid() && plugin.backgroundImage.empty()) {
        plugin.backgroundImage = Text(chosen, u"bgimage");
      }
    }

    XmlNode mru = node.SelectNode(u"mru");
    // Without an mru element maxButtons stays 0, and the renderer then draws neither button strip
    // nor icons.
    if (mru.IsValid()) {
      plugin.iconSize = Number(mru, u"icon-size", 32);
      plugin.maxButtons = Number(mru, u"max-buttons", 5);
      plugin.buttonX = Number(mru, u"x", 2);
      plugin.buttonY = Number(mru, u"y", 2);
      plugin.buttonImage = Text(mru, u"button-image");
      plugin.buttonTransparentColor = Colour(Value(mru, u"button-transparent-color"));
    }
    plugin.backgroundImage = ImagePath(folder, std::move(plugin.backgroundImage));
    plugin.buttonImage = ImagePath(folder, std::move(plugin.buttonImage));

    // Heights add up unscaled and each top is scaled once, so rounding does not build up: after
    // two plug-ins 25 high, the third sits at 50 * 70 / 100 = 35, not 17 + 17 = 34.
    placed += plugin.height;
    plugin.left = Scaled(plugin.left, scale_);
    plugin.top = Scaled(plugin.top, scale_);
    plugin.iconSize = Scaled(plugin.iconSize, scale_);
    plugin.buttonX = Scaled(plugin.buttonX, scale_);
    plugin.buttonY = Scaled(plugin.buttonY, scale_);
    plugin.scale = scale_;
    plugin.DropCachedImages();
    plugins_.push_back(std::move(plugin));
    // Tested after storing, so the plug-in that crosses the limit is kept: with heights 150 and
    // 100 the second is placed at 150, and a third is not.
    if (placed >= kPlacedHeight) break;
  }
  return true;
}

}  // namespace common
