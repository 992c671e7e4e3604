// The install dialog: the theme packages (*.hme) on the storage card, in My
// Documents or in both, one row each; the chosen one is made read-only and
// handed to the phone's package installer, which is waited for.
#pragma once

#include "common/full_screen_dialog.h"
#include "common/numbered_list.h"
#include "platform/ui/image_list.h"

namespace themes {

class InstallDialog : public common::FullScreenDialog {
 public:
  enum Location { kStorageCard = 0, kMyDocuments = 1, kEverywhere = 2 };

  InstallDialog();

  // Runs template 113 modally over the active window; always 2.
  int Run();

  // Set once a package was handed to the installer.
  bool installed() const { return installed_; }
  Location location() const { return location_; }
  const common::ThemeList& list() const { return list_; }

 protected:
  bool OnDialogMessage(const ui::Message& message, ui::LResult& result) override;
  ui::Window MainControl() const override { return list_.window(); }

 private:
  void Populate();
  void MarkLocation();
  void Install(int pickedRow);

  Location location_ = kEverywhere;
  bool installed_ = false;
  common::ThemeList list_;
  ui::ImageList icons_;
};

}  // namespace themes
