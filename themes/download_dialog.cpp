/*
 * Fills a list from theme.xml when the dialog opens and turns the user's keys into one action,
 * opening the chosen row's link. The link travels as the row's hidden text, so sorting the rows
 * needs no second table. Enter, the digits and the Go command all arrive as WM_LIST_PICK, which
 * calls Open.
 */
#include "themes/download_dialog.h"

#include <string>

#include "common/storage_places.h"
#include "common/xml_document.h"
#include "common/xml_node.h"
#include "platform/os/shell.h"
#include "platform/os/shell_folders.h"
#include "platform/ui/keys.h"
#include "platform/ui/messages.h"
#include "themes/resources.h"

namespace themes {

namespace {

constexpr uint32_t kWantAllKeys = 4;
constexpr gfx::Color kIconTransparent = gfx::Rgb(255, 0, 255);

}  // namespace

DownloadDialog::DownloadDialog() : FullScreenDialog(kDownloadMenuBar) {}

int DownloadDialog::Run() {
  return FullScreenDialog::Run(kDownloadDialog);
}

void DownloadDialog::Fill() {
  const std::u16string program = os::ProgramFilePath();
  if (program.empty()) return;
  common::XmlDocument document;
  // A missing or broken file leaves the list empty, without a word.
  if (!document.Load(common::FolderOf(program) + u"theme.xml")) return;
  const common::XmlNode downloads = document.Root()->SelectNode(u"theme").SelectNode(u"downloads");
  // The wildcard takes the child elements whatever their tag; an attribute that is missing becomes
  // an empty string in the row.
  const common::XmlNodeList links = downloads.SelectNodes(u"*");
  for (int i = 0; i < links.Count(); ++i) {
    const common::XmlNode link = links.Item(i);
    list_.AddItem(link.Attribute(u"name").GetValueOrEmpty(),
                  link.Attribute(u"link").GetValueOrEmpty(), 0);
  }
  list_.SortByText();
  list_.FillWidth();
  list_.SelectRow(0);
  list_.window().SetFocus();
}

void DownloadDialog::Open(int row) {
  // A negative row means that no row is chosen.
  if (row < 0) return;
  const std::u16string link = list_.GetItemHidden(row);
  os::ShellOpen(kWebBrowser, link);
}

bool DownloadDialog::OnDialogMessage(const ui::Message& m, ui::LResult& result) {
  switch (m.id) {
    case ui::WM_INITDIALOG: {
      const ui::Window self = window();
      list_.Create(self, self.ClientRect(), common::kShowIcon | common::kShowText);
      list_.SetBackgroundBitmap(kListBackground, true);
      // The list is handed a pointer to icons_, so the images live in the dialog and not in this
      // block.
      icons_ = ui::ImageList::FromResource(kDownloadIcons, kListIconWidth, kIconTransparent);
      if (!icons_.IsEmpty()) list_.list().SetImageList(&icons_, ui::LVSIL_SMALL);
      Fill();
      result = 0;
      return true;
    }
    // Claims all keys, so that the dialog's own key handling does not take them from the list.
    case ui::WM_GETDLGCODE:
      result = kWantAllKeys;
      return true;
    case common::WM_LIST_PICK:
      // Enter and the digits both open the row.
      Open(static_cast<int>(m.lParam));
      result = 0;
      return true;
    case common::WM_LIST_KEY:
      if (m.wParam == ui::VK_TBACK) End(kCommandCancel);
      result = 0;
      return true;
    case ui::WM_COMMAND:
      if (ui::CommandId(m.wParam) != kCommandGo) return false;
      // Go is replayed as Enter on the list, so the list itself decides which row is picked.
      list_.window().Send(ui::WM_KEYDOWN, ui::VK_RETURN, 0);
      result = 0;
      return true;
    default:
      return false;
  }
}

}  // namespace themes
