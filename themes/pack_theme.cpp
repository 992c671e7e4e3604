/*
 * Collects the files a theme's layout refers to and writes them into one cabinet with a setup
 * document. Each file is registered with the setup document first, and the stored name that
 * returns is the one the package writer uses, so both agree. The user's consent is asked before
 * anything is written. The setup document is saved to a temporary file, added last, and deleted
 * once the package has been written.
 */
#include "themes/pack_theme.h"

#include "common/storage_places.h"
#include "common/xml_document.h"
#include "common/xml_node.h"
#include "platform/os/file.h"
#include "platform/os/text.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"
#include "themes/package_writer.h"
#include "themes/setup_document.h"

namespace themes {

namespace {

constexpr std::u16string_view kStandardPlugins[] = {
    u"{E09043DF-510E-4841-B652-388316977A7A}", u"{837FC251-FE69-43ad-84E0-EBCEDEBA0884}",
    u"{37391041-C324-4725-BEE1-3232ED3539CA}", u"{44FA0F8C-082F-42b4-BE49-82559F23D5D4}",
    u"{0BA8ABB8-1F1D-417f-88C6-DA8530E2E7A6}", u"{95976968-45D5-40c9-9779-2B859B1C2FEC}",
    u"{4e822425-a00f-497c-80ff-1c554665a369}", u"{5419F376-6520-4407-B8B8-740F5B353EDA}",
    u"{865A354A-4A96-4687-B001-C155DC0DBE76}", u"{2FFD93B3-0FF0-4228-A6D6-D2DF177D7D92}",
    u"{2F930BF0-6FE9-4a53-9E17-88E9247BAB48}", u"{FC0658FA-388E-45d3-9C23-957496F4775B}",
    u"{4824B576-EFFE-45cf-BAE9-649B930CD244}", u"{79EFB752-CB70-446d-B317-499723482B3D}",
};

constexpr std::u16string_view kTempFolder = u"\\temp\\";
constexpr char16_t kSetupFile[] = u"_setup.xml";
constexpr int kQuestionStyle = 68;  // Yes and No, information icon
// The message box's result for the No button.
constexpr int kAnswerNo = 7;

// Asks at the first non-standard plug-in only; true when packing may go on.
bool PluginsAccepted(ui::Window owner, common::XmlNode& home) {
  common::XmlNodeList plugins = home.SelectNodes(u"plugin");
  for (int i = 0; i < plugins.Count(); ++i) {
    // A plug-in without a clsid yields an empty string, which matches no table entry, so it counts
    // as non-standard and brings up the question.
    if (IsStandardPlugin(plugins.Item(i).Attribute(u"clsid").GetValueOrEmpty())) continue;
    int answer = ui::MessageBox(owner, ui::LoadString(kNonStandardPluginQuestion), u"Warning",
                                kQuestionStyle);
    return answer != kAnswerNo;
  }
  return true;
}

// Registers every image named by `attribute` anywhere in the layout; a bare
// name lies in the layout's own folder. An image named twice is stored twice.
void AddImages(common::XmlNode& root, std::u16string_view attribute,
               std::u16string_view layoutFolder, SetupDocument& setup, PackageWriter& writer) {
  common::XmlNodeList users = root.SelectNodes(u"//*[@" + std::u16string(attribute) + u"]");
  for (int i = 0; i < users.Count(); ++i) {
    std::u16string image = users.Item(i).Attribute(attribute).GetValueOrEmpty();
    // With the layout in \windows\, "sky.bmp" becomes "\windows\sky.bmp"; a name with a backslash
    // anywhere is taken as it stands. The folder must end in a backslash, as nothing is put
    // between the two.
    if (image.find(u'\\') == std::u16string::npos) image = std::u16string(layoutFolder) + image;
    std::u16string stored = setup.RegisterFile(image.c_str());
    writer.AddFile(image.c_str(), stored.c_str());
  }
}

}  // namespace

bool IsStandardPlugin(std::u16string_view clsid) {
  for (std::u16string_view standard : kStandardPlugins) {
    // Letter case is ignored because the table itself mixes upper and lower case identifiers.
    if (os::EqualsNoCase(clsid, standard)) return true;
  }
  return false;
}

std::u16string PackagePathFor(std::u16string_view layoutPath) {
  std::u16string name(layoutPath.substr(common::FolderOf(layoutPath).size()));
  for (int removed = 0; removed < 2; ++removed) {
    size_t dot = name.rfind(u'.');
    if (dot == std::u16string::npos) break;
    name.resize(dot);
  }
  return std::u16string(kTempFolder) + name + u".hme";
}

std::u16string PackTheme(ui::Window owner, const HomeLayout& theme) {
  PackageWriter writer;
  SetupDocument setup;
  common::XmlDocument layout;
  const std::u16string& layoutPath = theme.path();
  if (!layout.Load(layoutPath)) return {};
  common::XmlNode* root = layout.Root();
  if (!root) return {};
  common::XmlNode home = root->SelectNode(u"home");
  if (!home.IsValid()) return {};
  // Asked before any file is registered or written, so a refusal leaves nothing to clean up.
  if (!PluginsAccepted(owner, home)) return {};

  setup.SetApplicationName(theme.displayName().c_str());
  const std::u16string folder = common::FolderOf(layoutPath);
  AddImages(*root, u"bgimage", folder, setup, writer);
  AddImages(*root, u"button-image", folder, setup, writer);
  std::u16string storedLayout = setup.RegisterFile(layoutPath.c_str());
  writer.AddFile(layoutPath.c_str(), storedLayout.c_str());
  setup.SetSchemeFile(layoutPath);

  const std::u16string setupPath = std::u16string(kTempFolder) + kSetupFile;
  // Written after the last RegisterFile call so that it covers every file, and before AddFile,
  // which refuses a path with no file at it.
  if (!setup.Write(setupPath)) return {};
  writer.AddFile(setupPath.c_str(), kSetupFile);
  const std::u16string packagePath = PackagePathFor(layoutPath);
  bool written = writer.WritePackage(packagePath);
  // AddFile merely notes the path and WritePackage reads the contents, so the setup file has to
  // exist until here. It is removed whether or not the package was written.
  os::DeleteFile(setupPath);
  return written ? packagePath : std::u16string();
}

}  // namespace themes
