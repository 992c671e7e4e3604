// Packing an installed theme into a theme package in "\temp\" for sending:
// the images its layout names, the layout file and the setup document, after
// the user has agreed to send a theme that needs plug-ins not every phone has.
#pragma once

#include <string>
#include <string_view>

#include "common/home_layout.h"
#include "platform/ui/window.h"

namespace themes {

using common::HomeLayout;

// The string asking whether to send a theme with non-standard plug-ins.
constexpr int kNonStandardPluginQuestion = 15;

// True for the class identifiers of the plug-ins every phone has, letter
// case ignored.
bool IsStandardPlugin(std::u16string_view clsid);

// "\temp\<name>.hme" for a layout path, its name stripped of its folder and
// of up to two extensions (\windows\morning.home.xml gives \temp\morning.hme).
std::u16string PackagePathFor(std::u16string_view layoutPath);

// Packs `theme` and returns the package's path; empty when the layout does
// not load or has no home element, when the user declines the plug-in
// warning, or when the setup document or the package cannot be written.
std::u16string PackTheme(ui::Window owner, const HomeLayout& theme);

}  // namespace themes
