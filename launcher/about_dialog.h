// The About dialog: the built-in picture (resource "IMAGE" 103) under the
// program's title. Back or its soft key close it with 1.
#pragma once

#include "common/decoded_image.h"
#include "platform/ui/dialog.h"

namespace launcher {

class AboutDialog : public ui::Dialog {
 public:
  bool OnMessage(const ui::Message& message, ui::LResult& result) override;

  const common::DecodedImage& picture() const { return picture_; }

 private:
  bool OnInitDialog();

  common::DecodedImage picture_;
  ui::Window menuBar_;
};

}  // namespace launcher
