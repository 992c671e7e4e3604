/*
 * Reads the slideshow's settings from an XML file into setup_ and images_, and writes them back
 * into the same kind of file. Load takes the first setup and backgrounds elements under SlideShow.
 * Save parses the file at its path afresh and replaces just the elements named in kRewritten, so
 * whatever else SlideShow holds survives. Both work on a document of their own, and nothing of the
 * parsed tree is kept between calls.
 */
#include "wallpaper/slideshow_document.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "common/storage_places.h"
#include "common/xml_document.h"
#include "common/xml_node.h"
#include "platform/os/file.h"
#include "platform/os/text.h"

namespace wallpaper {

namespace {

using common::XmlNode;

// The elements Save removes and builds again. An element it starts to write must be named here
// too, or each save would add one more.
constexpr std::u16string_view kRewritten[] = {u"system", u"setup", u"backgrounds"};

// Opens existing files only, so the check itself creates nothing.
bool FileExists(std::u16string_view path) {
  os::File file =
      os::File::Open(path, os::kGenericRead, os::kShareRead, os::Disposition::kOpenExisting);
  return file.IsOpen();
}

std::u16string Text(const XmlNode& node, std::u16string_view name) {
  return node.Attribute(name).GetValue().value_or(u"");
}

// Where long is wider than int, a number such as 3000000000 becomes INT_MAX instead of wrapping to
// a negative one.
int ToInt(long value) {
  return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

int Number(std::u16string_view text) {
  return ToInt(os::ParseDecimal(text));
}

void SetAttribute(XmlNode& element, std::u16string_view name, std::u16string_view value) {
  element.AddAttribute(name).SetValue(value);
}

}  // namespace

std::u16string SlideshowDocument::DefaultPath() {
  return common::ProgramFolder() + std::u16string(kSlideshowFileName);
}

void SlideshowDocument::SetSetup(bool sizeLimitOn, int intervalMinutes, bool slideshowOn, int width,
                                 int height) {
  setup_.sizeLimitOn = sizeLimitOn;
  setup_.intervalMinutes = intervalMinutes;
  setup_.slideshowOn = slideshowOn;
  setup_.sizeLimit = {width, height};
}

bool SlideshowDocument::Load(std::u16string_view path) {
  if (!FileExists(path)) return false;
  common::XmlDocument document;
  if (!document.Load(path)) return false;
  XmlNode slideShow = document.Root()->SelectNode(u"SlideShow");
  if (!slideShow.IsValid()) return false;

  images_.Clear();
  XmlNode setup = slideShow.SelectNode(u"setup");
  if (!setup.IsValid()) return false;
  XmlNode interval = setup.SelectNode(u"interval");
  XmlNode sizeLimit = setup.SelectNode(u"size-limit");
  setup_.sizeLimitOn = Number(Text(sizeLimit, u"visible")) != 0;
  std::u16string size = Text(sizeLimit, u"size");
  // For "240,320" the comma is at 3 and the height is read from "320"; without a comma the height
  // is 0. The width is parsed from the whole text and so relies on the parse ending at the comma.
  size_t comma = size.find(u',');
  setup_.sizeLimit.width = Number(size);
  setup_.sizeLimit.height =
      comma == std::u16string::npos ? 0 : Number(std::u16string_view(size).substr(comma + 1));
  setup_.intervalMinutes = Number(Text(interval, u"length"));
  setup_.slideshowOn = Number(Text(interval, u"visible")) != 0;

  XmlNode backgrounds = slideShow.SelectNode(u"backgrounds");
  if (!backgrounds.IsValid()) return false;
  // Only the background elements are pictures: a comment, text or another
  // element among them is no entry (an empty one would remove the
  // background at its step of the slideshow).
  const common::XmlNodeList entries = backgrounds.SelectNodes(u"background");
  std::vector<std::u16string> paths;
  const int count = entries.Count();
  paths.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) paths.push_back(Text(entries.Item(i), u"image"));
  images_.Replace(std::move(paths));
  return true;
}

// All changes are made in memory, and the file is written by the last call alone: a return before
// it leaves the file as it was.
bool SlideshowDocument::Save(std::u16string_view path) const {
  if (path.empty() || !FileExists(path)) return false;
  common::XmlDocument document;
  if (!document.Load(path)) return false;
  XmlNode slideShow = document.Root()->SelectNode(u"SlideShow");
  if (!slideShow.IsValid()) return false;

  for (std::u16string_view name : kRewritten) {
    XmlNode old = slideShow.SelectNode(name);
    if (old.IsValid()) slideShow.RemoveChild(old);
  }
  // Later duplicates of the rewritten elements are kept, but moved behind
  // the new ones: Load reads the first of each, and that must be what this
  // save wrote, now and after every further save.
  std::vector<XmlNode> duplicates;
  // Collected before the new elements are appended, since those bear the same names and would be
  // taken for duplicates. They are moved later, so that the list does not change while it is
  // walked.
  if (const common::XmlNodeList* children = slideShow.Children()) {
    for (int i = 0, n = children->Count(); i < n; ++i) {
      XmlNode child = children->Item(i);
      const std::u16string& name = child.GetName();
      if (std::find(std::begin(kRewritten), std::end(kRewritten), name) != std::end(kRewritten)) {
        duplicates.push_back(child);
      }
    }
  }

  XmlNode system = slideShow.AppendElement(u"system");
  if (!system.IsValid()) return false;
  SetAttribute(system, u"author", kSlideshowAuthor);
  SetAttribute(system, u"version", kSlideshowVersion);
  SetAttribute(system, u"contacturl", kSlideshowContactUrl);

  XmlNode setup = slideShow.AppendElement(u"setup");
  if (!setup.IsValid()) return false;
  XmlNode interval = setup.AppendElement(u"interval");
  XmlNode sizeLimit = setup.AppendElement(u"size-limit");
  SetAttribute(interval, u"length", os::Format(u"%d", setup_.intervalMinutes));
  SetAttribute(interval, u"visible", setup_.slideshowOn ? u"1" : u"0");
  SetAttribute(sizeLimit, u"visible", os::Format(u"%d", setup_.sizeLimitOn ? 1 : 0));
  // The form Load splits at the comma.
  SetAttribute(sizeLimit, u"size",
               os::Format(u"%d,%d", setup_.sizeLimit.width, setup_.sizeLimit.height));

  XmlNode backgrounds = slideShow.AppendElement(u"backgrounds");
  if (!backgrounds.IsValid()) return false;
  for (int i = 0; i < images_.Count(); ++i) {
    XmlNode background = backgrounds.AppendElement(u"background");
    SetAttribute(background, u"image", images_.Image(i));
  }

  // With two setup elements A and B in the file, A was removed and the new one N appended; moving
  // B to the end gives N, B. The next save removes N and puts its own before B again.
  for (XmlNode& duplicate : duplicates) slideShow.AppendChild(duplicate);
  return document.Save(path);
}

}  // namespace wallpaper
