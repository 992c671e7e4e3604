// Wallpaper.xml, the wallpaper program's settings file beside the program:
// the slideshow's setup and the pictures it cycles through. The program
// never creates the file; every save rewrites the delivered one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "wallpaper/background_list.h"
#include "wallpaper/slideshow_setup.h"

namespace wallpaper {

// The values the writer puts into SlideShow/system.
inline constexpr std::u16string_view kSlideshowAuthor = u"NORVANE Inc";
inline constexpr std::u16string_view kSlideshowVersion = u"1.0";
inline constexpr std::u16string_view kSlideshowContactUrl = u"http://www.norvane.example/";

inline constexpr std::u16string_view kSlideshowFileName = u"Wallpaper.xml";

class SlideshowDocument {
 public:
  // Wallpaper.xml in the running program's folder.
  static std::u16string DefaultPath();

  // True only when SlideShow, setup and backgrounds were all found. A file
  // that fails before SlideShow leaves the document as it was; one that
  // fails later leaves what had been read (the setup, an empty list).
  bool Load(std::u16string_view path);
  // Rewrites setup and list into the existing file; false when the path is
  // empty, the file is missing (nothing is created), does not parse, has no
  // SlideShow, or could not be written.
  bool Save(std::u16string_view path) const;

  SlideshowSetup Setup() const { return setup_; }
  void SetSetup(bool sizeLimitOn, int intervalMinutes, bool slideshowOn, int width, int height);

  int ImageCount() const { return images_.Count(); }
  std::u16string Image(int index) const { return images_.Image(index); }
  void SetImages(int count, const std::u16string* paths) { images_.Replace(count, paths); }
  void SetImages(std::vector<std::u16string> paths) { images_.Replace(std::move(paths)); }

 private:
  SlideshowSetup setup_;
  BackgroundList images_;
};

}  // namespace wallpaper
