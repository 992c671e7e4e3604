// Making an installed theme the phone's current home-screen scheme. The
// phone keeps the scheme as the full path of a layout file in the registry
// (HKEY_CURRENT_USER "ControlPanel\Home", value "Scheme"); it is changed only
// through the provisioning service, which writes that value for us.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/home_layout.h"
#include "platform/ui/window.h"

namespace themes {

using common::HomeLayout;

// The string asking whether to apply the theme named by its "%s".
constexpr int kApplyThemeQuestion = 13;
constexpr std::u16string_view kApplyThemeCaption = u"Apply Theme";

// The current scheme's layout path; empty when the key or value is missing,
// is not text, or is longer than a phone path can be.
std::u16string CurrentScheme();

// The index of the first theme whose layout path equals the current scheme,
// letter case ignored; -1 when none does. A theme whose file did not load
// has no path and is never current.
int FindCurrentTheme(std::span<const HomeLayout> themes);

// The one-line Home scheme document naming `layoutPath` (escaped) as the
// scheme, with an empty colour scheme and no background image.
std::u16string HomeSchemeDocument(std::u16string_view layoutPath);

// Asks over `owner` whether to apply theme `selected` and, on Yes, submits
// its Home scheme document. Nothing is asked when the theme is already
// current, when `selected` names no theme, or when the theme's file did not
// load (it has no path to apply). True when a document was submitted and
// the service accepted it; a refusal is not shown to the user.
bool ApplySelectedTheme(ui::Window owner, std::span<const HomeLayout> themes, int selected);

}  // namespace themes
