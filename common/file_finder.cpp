/*
 * Lists folders, matches names against wildcards and appends the hits to one deque that Result
 * reads from the back. Search handles one pattern and recurses by building a new pattern for each
 * subfolder. SearchEach walks the tree once for several patterns, gathers the hits per pattern and
 * then adds them pattern by pattern. Both go through Add, which can keep repeats out with a hash
 * table that refers to places in the deque, so the two containers must change together.
 */
#include "common/file_finder.h"

#include <algorithm>
#include <vector>

#include "platform/os/file.h"
#include "platform/os/file_attributes.h"
#include "platform/os/text.h"

namespace common {

FileFinder::~FileFinder() = default;

int FileFinder::Search(std::u16string_view pattern, int depth) {
  size_t separator = pattern.find_last_of(u"\\/");
  std::u16string_view folderPart =
      separator == std::u16string_view::npos ? std::u16string_view() : pattern.substr(0, separator);
  size_t slash = pattern.rfind(u'\\');
  // Without a backslash there is no folder to build subfolder patterns from, so the search stays
  // flat; so it does for depths below -1.
  bool descend = (depth > 0 || depth == -1) && slash != std::u16string_view::npos;

  // Descending needs the folder's whole listing anyway: one read of the folder
  // serves both the files that match and the subfolders, in the same order
  // two listings would give.
  os::Wildcard mask(pattern.substr(slash == std::u16string_view::npos ? 0 : slash + 1));
  // For "\My Documents\*.jpg" with depth 1 the folder is "\My Documents\", the mask "*.jpg" and
  // the listing "\My Documents\*.*". A subfolder Trip is then searched as "\My
  // Documents\Trip\*.jpg" with depth 0.
  std::u16string folder(pattern.substr(0, slash == std::u16string_view::npos ? 0 : slash + 1));
  os::FindFile listing(descend ? folder + u"*.*" : std::u16string(pattern),
                       os::FindDetail::kKindOnly);
  if (descend && !mask.IsValid()) return 0;

  int count = 0;
  std::vector<std::u16string> subfolders;
  os::FindData entry;
  while (listing.Next(entry)) {
    if (entry.attributes & os::kAttrDirectory) {
      // A linked folder may lead back up the tree: not followed.
      if (descend && !(entry.attributes & os::kAttrReparsePoint))
        subfolders.push_back(std::move(entry.name));
      continue;
    }
    // The mask is needed only for the "*.*" listing; in a flat search the listing was opened with
    // the pattern itself.
    if (descend && !mask.Matches(entry.name)) continue;
    FoundFile file;
    file.path.reserve(folderPart.size() + 1 + entry.name.size());
    file.path.append(folderPart).append(1, u'\\').append(entry.name);
    file.name = std::move(entry.name);
    if (Add(std::move(file))) ++count;
  }
  if (descend) {
    std::u16string_view filePart = pattern.substr(slash);
    std::u16string subPattern;
    // Subfolders wait until the whole folder is listed, so a folder's own files come before those
    // of the folders below it. SearchEach depends on Walk keeping the same order.
    for (const std::u16string& name : subfolders) {
      subPattern.assign(folder).append(name).append(filePart);
      count += Search(subPattern, depth == -1 ? -1 : depth - 1);
    }
  }
  return count;
}

namespace {

// FNV-1a over the path's characters in lower case.
uint64_t LoweredHash(std::u16string_view path) {
  uint64_t hash = 14695981039346656037ull;
  for (char16_t c : path) {
    // Lowering here goes with EqualsNoCase in Add: paths that differ only in case must get the
    // same hash, or a repeat would be missed.
    hash = (hash ^ static_cast<uint16_t>(os::ToLower(c))) * 1099511628211ull;
  }
  return hash;
}

}  // namespace

bool FileFinder::Add(FoundFile file) {
  if (!eachFileOnce_) {
    files_.push_back(std::move(file));
    return true;
  }
  // Must come before the mask is taken: an empty table has no valid mask, and a full one would let
  // the probe below run forever.
  GrowSeen(seenCount_ + 1);
  const uint64_t hash = LoweredHash(file.path);
  // The table's size is a power of two, so the mask works as a remainder: with 64 slots, hash 130
  // starts at slot 130 & 63 = 2.
  const size_t mask = seen_.size() - 1;
  size_t slot = hash & mask;
  for (; seen_[slot].file != 0; slot = (slot + 1) & mask) {
    const Seen& seen = seen_[slot];
    if (seen.hash == hash && os::EqualsNoCase(files_[seen.file - 1].path, file.path)) return false;
  }
  files_.push_back(std::move(file));
  // Taken after the push, the size is the new file's index plus one, which keeps 0 free to mean an
  // empty slot.
  seen_[slot] = {hash, static_cast<uint32_t>(files_.size())};
  ++seenCount_;
  return true;
}

void FileFinder::GrowSeen(size_t wanted) {
  // At most half full, so that a probe ends soon.
  if (2 * wanted <= seen_.size()) return;
  // Starts at 64 slots, enough for 32 files; the 33rd needs 66 and doubles the table to 128.
  size_t size = std::max<size_t>(64, 2 * seen_.size());
  while (size < 2 * wanted) size *= 2;
  std::vector<Seen> grown(size);
  const size_t mask = grown.size() - 1;
  // Entries are already distinct and carry their hashes, so they move over without comparing
  // paths.
  for (const Seen& seen : seen_) {
    if (seen.file == 0) continue;
    size_t slot = seen.hash & mask;
    while (grown[slot].file != 0) slot = (slot + 1) & mask;
    grown[slot] = seen;
  }
  seen_ = std::move(grown);
}

// Puts the files that match masks[i] into found[i]. `folder` must end with a backslash, since
// names are appended to it directly. A null `stored` leaves the attributes at 0.
void FileFinder::Walk(std::u16string_view folder, std::span<const os::Wildcard> masks, int depth,
                      const StoredBits* stored, std::vector<std::vector<FoundFile>>& found) const {
  // Links to folders are not followed, as in Search.
  os::FindFile listing(std::u16string(folder) + u"*", os::FindDetail::kKindOnly);
  std::vector<std::u16string> subfolders;
  std::u16string lowered;
  std::vector<size_t> matching;
  os::FindData entry;
  while (listing.Next(entry)) {
    if (entry.attributes & os::kAttrDirectory) {
      if (depth != 0 && !(entry.attributes & os::kAttrReparsePoint))
        subfolders.push_back(std::move(entry.name));
      continue;
    }
    lowered.assign(entry.name);
    // Lowered once per entry, so that several masks do not each repeat the work.
    for (char16_t& c : lowered) c = os::ToLower(c);
    matching.clear();
    for (size_t i = 0; i < masks.size(); ++i) {
      if (masks[i].MatchesLowered(lowered)) matching.push_back(i);
    }
    for (size_t i : matching) {
      FoundFile file;
      file.path.reserve(folder.size() + entry.name.size());
      file.path.append(folder).append(entry.name);
      // The last finding of the entry takes its name.
      file.name = i == matching.back() ? std::move(entry.name) : entry.name;
      if (stored) {
        // As a listing with attributes gives them: the kind's bits and the
        // stored ones, or "normal" when there are none.
        uint32_t bits = entry.attributes & ~os::kAttrNormal;
        if (!stored->empty()) {
          const auto at = stored->find(os::AttributeKey(file.path));
          if (at != stored->end()) bits |= at->second;
        }
        file.attributes = bits != 0 ? bits : os::kAttrNormal;
      }
      found[i].push_back(std::move(file));
    }
  }
  std::u16string inner;
  for (const std::u16string& name : subfolders) {
    inner.assign(folder).append(name).append(1, u'\\');
    Walk(inner, masks, depth == -1 ? -1 : depth - 1, stored, found);
  }
}

int FileFinder::SearchEach(std::u16string_view folder,
                           std::span<const std::u16string_view> patterns, int depth,
                           os::FindDetail detail) {
  if (folder.empty() || folder.back() != u'\\' || patterns.empty()) return 0;
  std::vector<os::Wildcard> masks;
  masks.reserve(patterns.size());
  for (std::u16string_view pattern : patterns) masks.emplace_back(pattern);
  // Makes such depths flat, as in Search. Walk goes down for any depth but 0, so -2 would count
  // further away from 0 and never stop at a level.
  depth = depth < -1 ? 0 : depth;
  // The stored attributes of the whole walk come from one query, not one
  // per folder listed.
  StoredBits stored;
  if (detail != os::FindDetail::kKindOnly) {
    std::vector<std::pair<std::string, uint32_t>> rows;
    os::StoredAttributesBelow(folder, depth == 0, rows);
    stored.reserve(rows.size());
    for (auto& [key, bits] : rows) stored.emplace(std::move(key), bits);
  }
  std::vector<std::vector<FoundFile>> found(patterns.size());
  Walk(folder, masks, depth, detail == os::FindDetail::kKindOnly ? nullptr : &stored, found);

  // Sizes the table once for the largest possible outcome; repeats are counted too, so it may end
  // up roomier than needed.
  if (eachFileOnce_) {
    size_t coming = 0;
    for (const std::vector<FoundFile>& files : found) coming += files.size();
    GrowSeen(seenCount_ + coming);
  }
  int count = 0;
  // Adding one pattern's files after another's gives the order of separate searches, and for a
  // file that two patterns match the earlier pattern's finding is kept.
  for (std::vector<FoundFile>& files : found) {
    for (FoundFile& file : files) count += Add(std::move(file)) ? 1 : 0;
  }
  return count;
}

const FoundFile& FileFinder::Result(int index) const {
  static const FoundFile kNone;
  if (index < 0 || index >= ResultCount()) return kNone;
  // Files are stored oldest first, so the index counts from the back: of three files, index 0
  // reads files_[2] and index 2 reads files_[0].
  return files_[files_.size() - 1 - static_cast<size_t>(index)];
}

void FileFinder::Clear() {
  files_.clear();
  // The slots hold places in files_, so they must go with it. The choice to keep each file once
  // stays in force.
  seen_.clear();
  seenCount_ = 0;
}

}  // namespace common
