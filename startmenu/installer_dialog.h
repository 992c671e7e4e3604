// The program installer: the packages (".cab") on the storage card (all its
// folders) and in My Documents (that folder only), by name; Enter or Install
// asks, marks the package read-only, opens it with the phone's installer and
// waits for that to end, then lists the packages again.
#pragma once

#include <string>
#include <vector>

#include "common/full_screen_dialog.h"
#include "common/numbered_list.h"
#include "platform/ui/image_list.h"

namespace startmenu {

enum class PackagePlace { kStorageCard = 0, kMyDocuments = 1, kAll = 2 };

class InstallerDialog : public common::FullScreenDialog {
 public:
  explicit InstallerDialog(int menuBarTemplate);

  PackagePlace place() const { return place_; }
  const common::IconList& list() const { return list_; }

 protected:
  bool OnDialogMessage(const ui::Message& message, ui::LResult& result) override;

 private:
  void ListPackages();
  void Install();

  common::IconList list_;
  ui::ImageList images_;
  PackagePlace place_ = PackagePlace::kAll;
};

}  // namespace startmenu
