// Writes the demo phone's themes: four home-screen layouts of our own with
// their drawn backgrounds (24-bit BMP) in \Windows\ and \Application
// Data\Home\, theme.xml with download links beside themes.exe, and a fifth
// theme packed as the program packs it (on a scratch phone in SCRATCH_DIR)
// into \My Documents\, for the install dialog to find, and the web catalogue
// theme.xml links to: a page and two more packages in CATALOGUE_DIR, which
// ./run serves on the loopback address.
//
//   make_themes CONTENT_DIR SCRATCH_DIR CATALOGUE_DIR
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "common/home_layout.h"
#include "platform/gfx/bmp_writer.h"
#include "platform/gfx/canvas.h"
#include "platform/os/phone_root.h"
#include "platform/os/text.h"
#include "themes/pack_theme.h"

namespace {

struct Pixel {
  uint8_t r, g, b;
};

using Painter = std::function<Pixel(double x, double y)>;  // both 0..1

constexpr int kWidth = 176, kHeight = 220;

uint8_t Clamp(double v) {
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}
Pixel Mix(Pixel a, Pixel b, double t) {
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  return {Clamp(a.r + (b.r - a.r) * t), Clamp(a.g + (b.g - a.g) * t), Clamp(a.b + (b.b - a.b) * t)};
}

Pixel Aurora(double x, double y) {
  Pixel sky = Mix({6, 10, 40}, {20, 40, 90}, y);
  // Two green curtains waving across the upper half.
  for (double base : {0.30, 0.45}) {
    const double centre = base + 0.06 * std::sin(x * 9 + base * 20);
    const double d = std::fabs(y - centre);
    if (d < 0.08) sky = Mix(sky, {80, 240, 160}, (0.08 - d) / 0.08 * 0.8);
  }
  // A scatter of stars.
  const int sx = static_cast<int>(x * kWidth), sy = static_cast<int>(y * kHeight);
  if (y < 0.6 && (sx * 7919 + sy * 104729) % 211 == 0) sky = {255, 255, 230};
  // Dark hills along the bottom.
  if (y > 0.82 + 0.05 * std::sin(x * 5)) sky = {10, 20, 25};
  return sky;
}

Pixel Meadow(double x, double y) {
  Pixel p = Mix({120, 190, 250}, {210, 235, 255}, y / 0.55);
  const double sun = std::hypot(x - 0.78, y - 0.18);
  if (sun < 0.09)
    p = {255, 230, 90};
  else if (sun < 0.13)
    p = Mix({255, 240, 160}, p, (sun - 0.09) / 0.04);
  const double hill1 = 0.62 + 0.06 * std::sin(x * 4 + 1);
  const double hill2 = 0.74 + 0.05 * std::sin(x * 6 + 3);
  if (y > hill1) p = Mix({90, 170, 60}, {60, 130, 40}, (y - hill1) * 3);
  if (y > hill2) p = Mix({60, 150, 50}, {30, 100, 30}, (y - hill2) * 3);
  return p;
}

Pixel Sunset(double x, double y) {
  Pixel p = y < 0.5 ? Mix({70, 30, 110}, {250, 120, 60}, y / 0.5)
                    : Mix({250, 150, 70}, {120, 40, 60}, (y - 0.5) / 0.5);
  const double sun = std::hypot((x - 0.5) * 1.25, y - 0.58);
  if (sun < 0.16 && y < 0.66) p = Mix({255, 240, 170}, {255, 170, 80}, sun / 0.16);
  if (y > 0.66) {
    // The sea, with the sun's glitter on it.
    p = Mix({90, 40, 80}, {30, 20, 50}, (y - 0.66) * 3);
    if (std::fabs(x - 0.5) < 0.12 * (1 - (y - 0.66)) && static_cast<int>(y * kHeight) % 4 == 0) {
      p = {250, 190, 110};
    }
  }
  return p;
}

Pixel Snow(double x, double y) {
  Pixel p = Mix({170, 200, 235}, {235, 242, 250}, y / 0.6);
  const double ridge = 0.55 + 0.12 * std::fabs(std::sin(x * 3.2 + 0.4));
  if (y > ridge) p = Mix({250, 252, 255}, {205, 215, 235}, (y - ridge) * 2.5);
  const int sx = static_cast<int>(x * kWidth), sy = static_cast<int>(y * kHeight);
  if ((sx * 31 + sy * 17) % 97 == 0) p = {255, 255, 255};  // falling snow
  return p;
}

Pixel Ocean(double x, double y) {
  Pixel p = Mix({150, 220, 250}, {0, 60, 130}, y);
  const double wave = std::sin(x * 18 + y * 40) * 0.5 + 0.5;
  if (y > 0.35) p = Mix(p, {200, 240, 255}, wave * wave * wave * 0.35);
  // A sandbank and its foam.
  const double shore = 0.88 - 0.06 * std::sin(x * 3);
  if (y > shore)
    p = {230, 210, 160};
  else if (y > shore - 0.015)
    p = {250, 250, 250};
  return p;
}

bool MakeFolders(const std::string& path) {
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    mkdir(path.substr(0, at).c_str(), 0755);
  }
  return true;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  MakeFolders(path);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

std::string Bmp(const Painter& paint) {
  gfx::Bitmap picture(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Pixel p = paint((x + 0.5) / kWidth, (y + 0.5) / kHeight);
      picture.SetPixel(x, y, gfx::Rgb(p.r, p.g, p.b));
    }
  }
  const std::vector<uint8_t> file = gfx::EncodeBmp(picture);
  return std::string(file.begin(), file.end());
}

struct Theme {
  std::string folder;  // content-relative, ends with "/"
  std::string name;    // file name without .home.xml
  std::string russian, english;
  std::string trayLeft, trayRight, buttonFace;
  Painter paint;
  bool backgroundAtTop = false;
  // Band pictures and buttons in a folder of the theme's own (the wallpaper
  // browser does not look below \Windows\ and \Application Data\Home\).
  bool bands = true;
};

// The phone's own plug-ins: the date and the recently used programs, and
// one with no picture of its own that keeps the tray clear above them.
constexpr char kDatePlugin[] = "{837FC251-FE69-43ad-84E0-EBCEDEBA0884}";
constexpr char kProgramsPlugin[] = "{E09043DF-510E-4841-B652-388316977A7A}";
constexpr char kTrayPlugin[] = "{37391041-C324-4725-BEE1-3232ED3539CA}";

// Named after the theme, and sorting after the wallpapers of the demo (the
// wallpaper browser lists these pictures too).
std::string Picture(const Theme& theme) {
  return "theme_" + theme.name + ".bmp";
}

// The theme's own folder, as a phone path ending in "\\" and as a
// content-relative host path ending in "/".
std::string BandFolder(const Theme& theme) {
  std::string folder = "\\" + theme.folder + theme.name + "\\";
  for (char& c : folder) c = c == '/' ? '\\' : c;
  for (size_t at; (at = folder.find("\\\\")) != std::string::npos;) folder.erase(at, 1);
  return folder;
}
std::string BandHostFolder(const Theme& theme) {
  return theme.folder + theme.name + "/";
}

Pixel Hex(const std::string& rgb) {
  const unsigned long v = std::stoul(rgb, nullptr, 16);
  return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

// A band as the background under it would look through tinted glass: the
// home screen stretches the 220-row picture over its 200 rows.
std::string Band(const Theme& theme, int top, int height, Pixel tint, double amount) {
  gfx::Bitmap band(kWidth, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      Pixel p = Mix(theme.paint((x + 0.5) / kWidth, (top + y + 0.5) / 200.0), tint, amount);
      if (y == height - 1) p = Mix(p, Hex(theme.trayRight), 0.6);  // an edge below
      band.SetPixel(x, y, gfx::Rgb(p.r, p.g, p.b));
    }
  }
  const std::vector<uint8_t> file = gfx::EncodeBmp(band);
  return std::string(file.begin(), file.end());
}

// Five program buttons of 26 x 28: rounded tiles in the button face with a
// darker edge, on magenta, which is left out.
std::string Buttons(const Theme& theme) {
  constexpr int kCell = 26, kHigh = 28;
  gfx::Bitmap strip(kCell * 5, kHigh, gfx::Rgb(255, 0, 255));
  const Pixel face = Hex(theme.buttonFace);
  const Pixel edge = Mix(face, {0, 0, 0}, 0.35);
  for (int i = 0; i < 5; ++i) {
    gfx::Canvas dc(strip);
    const int l = i * kCell + 1, r = (i + 1) * kCell - 1;
    dc.FillRect({l + 1, 1, r - 1, kHigh - 1}, gfx::Rgb(edge.r, edge.g, edge.b));
    dc.FillRect({l, 2, r, kHigh - 2}, gfx::Rgb(edge.r, edge.g, edge.b));
    dc.FillRect({l + 2, 2, r - 2, kHigh - 2}, gfx::Rgb(face.r, face.g, face.b));
    dc.FillRect({l + 1, 3, r - 1, kHigh - 3}, gfx::Rgb(face.r, face.g, face.b));
  }
  const std::vector<uint8_t> file = gfx::EncodeBmp(strip);
  return std::string(file.begin(), file.end());
}

// The heights of the plug-ins: the tray's, date and time, the programs.
constexpr int kTrayHeight = 20;
constexpr int kDateHeight = 26;
constexpr int kProgramsHeight = 40;

std::string Layout(const Theme& theme) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<home>\n";
  xml += "  <title lang=\"0x0419\">" + theme.russian + "</title>\n";
  xml += "  <title lang=\"0x0409\">" + theme.english + "</title>\n";
  xml += "  <background bgimage=\"" + Picture(theme) + "\"" +
         (theme.backgroundAtTop ? " valign=\"top\"" : "") + "/>\n";
  xml += "  <scheme>\n";
  xml += "    <color name=\"COLOR_TRAYGRADLEFT\" value=\"#" + theme.trayLeft + "\"/>\n";
  xml += "    <color name=\"COLOR_TRAYGRADRIGHT\" value=\"#" + theme.trayRight + "\"/>\n";
  xml += "    <color name=\"COLOR_BTNFACE\" value=\"#" + theme.buttonFace + "\"/>\n";
  xml += "  </scheme>\n";
  const std::string bands = BandFolder(theme);
  const std::string height = std::to_string(kDateHeight);
  if (theme.bands) {
    xml += "  <plugin clsid=\"" + std::string(kTrayPlugin) + "\" height=\"" +
           std::to_string(kTrayHeight) + "\"/>\n";
    xml += "  <plugin clsid=\"" + std::string(kDatePlugin) + "\" height=\"" + height + "\">\n";
    xml += "    <background>\n";
    xml += "      <format state=\"unselected\" bgimage=\"" + bands + "date.bmp\"/>\n";
    xml += "    </background>\n";
    xml += "  </plugin>\n";
    xml += "  <plugin clsid=\"" + std::string(kProgramsPlugin) + "\" height=\"" +
           std::to_string(kProgramsHeight) + "\">\n";
    xml += "    <background>\n";
    xml += "      <format state=\"selected\" bgimage=\"" + bands + "programs.bmp\"/>\n";
    xml += "      <format state=\"unselected\" bgimage=\"" + bands + "programs.bmp\"/>\n";
    xml += "    </background>\n";
    xml += "    <mru icon-size=\"16\" max-buttons=\"5\" x=\"4\" y=\"6\" button-image=\"" + bands +
           "buttons.bmp\" button-transparent-color=\"#FF00FF\"/>\n";
    xml += "  </plugin>\n";
  } else {
    xml += "  <plugin clsid=\"" + std::string(kDatePlugin) + "\" height=\"" + height + "\"/>\n";
    xml += "  <plugin clsid=\"" + std::string(kProgramsPlugin) + "\" height=\"" +
           std::to_string(kProgramsHeight) + "\">\n";
    xml += "    <mru icon-size=\"16\" max-buttons=\"6\" x=\"4\" y=\"6\"/>\n";
    xml += "  </plugin>\n";
  }
  xml += "</home>\n";
  return xml;
}

// The theme's band pictures and buttons.
bool WriteBands(const std::string& root, const Theme& theme) {
  if (!theme.bands) return true;
  const std::string folder = root + BandHostFolder(theme);
  return WriteFile(folder + "date.bmp", Band(theme, kTrayHeight, kDateHeight, {0, 0, 0}, 0.5)) &&
         WriteFile(folder + "programs.bmp", Band(theme, kTrayHeight + kDateHeight, kProgramsHeight,
                                                 {255, 255, 255}, 0.35)) &&
         WriteFile(folder + "buttons.bmp", Buttons(theme));
}

std::vector<Theme> Themes() {
  return {
      {"Windows/", "Aurora", "Северное сияние", "Aurora", "061040", "2ECC90", "1A2850", Aurora},
      {"Windows/", "Meadow", "Луг", "Meadow", "2E7D32", "A5D6A7", "DCEFD0", Meadow},
      {"Application Data/Home/", "Sunset", "Закат", "Sunset", "5A1E6E", "FA8C46", "F5D2B4", Sunset},
      {"Application Data/Home/", "Ocean", "Океан", "Ocean", "004C8C", "8CDCFA", "CCE8F5", Ocean,
       true},
  };
}

// The theme that comes as a package.
Theme Winter() {
  // Packed as the browser packs it, with the pictures beside the layout.
  Theme winter{"Windows/", "Winter", "Зима", "Winter", "3C5A8C", "DCE6F5", "E6EEF8", Snow};
  winter.bands = false;
  return winter;
}

bool CopyFile(const std::string& from, const std::string& to) {
  FILE* in = std::fopen(from.c_str(), "rb");
  if (!in) return false;
  std::string bytes;
  char buffer[8192];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, n);
  std::fclose(in);
  return WriteFile(to, bytes);
}

// Packs a theme on a scratch phone of its own, as the browser packs a theme
// for sending, and copies the package to `target`.
bool PackAs(const Theme& theme, const std::string& scratch, const std::string& target) {
  const std::string root = scratch + "/" + theme.name + "/";
  MakeFolders(root + ".phone/");
  MakeFolders(root + "temp/");
  if (!WriteFile(root + theme.folder + Picture(theme), Bmp(theme.paint)) ||
      !WriteFile(root + theme.folder + theme.name + ".home.xml", Layout(theme))) {
    return false;
  }
  os::SetPhoneRoot(root);
  common::HomeLayout layout;
  const std::u16string name = os::FromUtf8(theme.name);
  if (!layout.Load(u"\\Windows\\" + name + u".home.xml")) return false;
  // Only the phone's own plug-ins: packing asks nothing.
  if (themes::PackTheme(ui::Window(), layout) != u"\\temp\\" + name + u".hme") return false;
  return CopyFile(root + "temp/" + theme.name + ".hme", target);
}

// The themes of the demo's web catalogue, served on the loopback address by
// ./run: packages of our own, and a page that lists them.
std::vector<Theme> CatalogueThemes() {
  Theme glacier{"Windows/", "Glacier", "Ледник", "Glacier", "1E4E79", "BFE3F2", "E8F4FA", Snow};
  Theme dusk{"Windows/", "Dusk", "Сумерки", "Dusk", "3A1F5C", "F2A65A", "E9DDF0", Sunset};
  glacier.bands = false;
  dusk.bands = false;
  return {glacier, dusk};
}

constexpr char kCataloguePage[] =
    "<!DOCTYPE html>\n"
    "<html><head><meta charset=\"utf-8\"><title>Stylekit themes</title></head>\n"
    "<body><h1>Stylekit themes</h1><ul>\n"
    "<li><a href=\"Glacier.hme\">Glacier</a></li>\n"
    "<li><a href=\"Dusk.hme\">Dusk</a></li>\n"
    "</ul></body></html>\n";

bool WriteCatalogue(const std::string& catalogue, const std::string& scratch) {
  MakeFolders(catalogue + "/");
  bool ok = WriteFile(catalogue + "/index.html", kCataloguePage);
  for (const Theme& theme : CatalogueThemes()) {
    ok = PackAs(theme, scratch, catalogue + "/" + theme.name + ".hme") && ok;
  }
  return ok;
}

// The download links point at the catalogue ./run serves on the loopback
// address (port 8631): its page and its two packages, one link written
// with Property children.
constexpr char kThemeXml[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<theme>\n"
    "  <downloads>\n"
    "    <link name=\"Каталог тем\" link=\"http://127.0.0.1:8631/\"/>\n"
    "    <link name=\"Ледник\" link=\"http://127.0.0.1:8631/Glacier.hme\"/>\n"
    "    <link>\n"
    "      <Property Name=\"name\" Value=\"Сумерки\"/>\n"
    "      <Property Name=\"link\" Value=\"http://127.0.0.1:8631/Dusk.hme\"/>\n"
    "    </link>\n"
    "  </downloads>\n"
    "</theme>\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_themes CONTENT_DIR SCRATCH_DIR CATALOGUE_DIR\n");
    return 2;
  }
  const std::string root = std::string(argv[1]) + "/";
  bool ok = true;
  for (const Theme& theme : Themes()) {
    const std::string folder = root + theme.folder;
    ok = WriteFile(folder + Picture(theme), Bmp(theme.paint)) && ok;
    ok = WriteFile(folder + theme.name + ".home.xml", Layout(theme)) && ok;
    ok = WriteBands(root, theme) && ok;
  }
  ok = WriteFile(root + "Program Files/Stylekit/theme.xml", kThemeXml) && ok;
  if (!PackAs(Winter(), argv[2], root + "My Documents/Winter.hme")) {
    std::fprintf(stderr, "make_themes: cannot pack the Winter theme\n");
    ok = false;
  }
  if (!WriteCatalogue(argv[3], argv[2])) {
    std::fprintf(stderr, "make_themes: cannot write the theme catalogue in %s\n", argv[3]);
    ok = false;
  }
  if (!ok) std::fprintf(stderr, "make_themes: cannot write the themes under %s\n", argv[1]);
  return ok ? 0 : 1;
}
