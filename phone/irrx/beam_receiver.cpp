/*
 * Takes one sent file into the beam folder, keeping it under a hidden temporary name until it is
 * complete. BeginPut checks the announced size and the name and opens the partial file, Body
 * appends chunks and counts them, and EndPut compares the count with the announcement before
 * moving the file to a fresh name. A broken put, a new BeginPut and the destructor go through
 * DropPartial. Once received_ is set, further puts are refused.
 */
#include "phone/irrx/beam_receiver.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/find_file.h"
#include "platform/os/path.h"
#include "platform/os/text.h"

namespace phone {

// Only the last dot splits the name: "a.tar.gz" gives "a.tar(1).gz", while ".profile", whose dot
// comes first, gives ".profile(1)". The path may be taken by the time it is used, so callers must
// create or move without replacing.
std::u16string FreshPhonePath(std::u16string_view folder, std::u16string_view name) {
  const size_t dot = name.rfind(u'.');
  const std::u16string_view stem =
      dot == std::u16string_view::npos || dot == 0 ? name : name.substr(0, dot);
  const std::u16string_view extension = name.substr(stem.size());
  for (int n = 0; n < 1000; ++n) {
    std::u16string path(folder);
    path += stem;
    if (n > 0) path += os::Format(u"(%d)", n);
    path += extension;
    if (!os::IsValidPhonePath(path)) return {};
    if (os::GetFileAttributes(path) == os::kInvalidAttributes) return path;
  }
  return {};
}

void RemoveStalePartials() {
  std::vector<std::u16string> stale;
  os::FindFile find(std::u16string(kBeamFolder) + u"~beam*.tmp", os::FindDetail::kKindOnly);
  os::FindData entry;
  while (find.Next(entry)) {
    // "~beam<pid>.tmp", or "~beam<pid>(n).tmp" when that name was taken.
    const std::u16string& name = entry.name;
    int64_t pid = 0;
    size_t at = 5;
    while (at < name.size() && name[at] >= u'0' && name[at] <= u'9' && pid < (1 << 30)) {
      pid = pid * 10 + (name[at++] - u'0');
    }
    // No digit after "~beam" means the name is not a receiver's. Zero must not reach kill, where
    // it stands for the caller's whole process group.
    if (at == 5 || pid <= 0) continue;
    // A receiver still at work keeps its own.
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    // Signal 0 only asks whether the process exists; ESRCH is the answer that proves it gone.
    stale.push_back(std::u16string(kBeamFolder) + name);
  }
  for (const std::u16string& path : stale) os::DeleteFile(path);
}

BeamReceiver::BeamReceiver(Progress progress) : progress_(std::move(progress)) {}

BeamReceiver::~BeamReceiver() {
  DropPartial();
}

uint8_t BeamReceiver::BeginPut(std::u16string_view name, int64_t length) {
  DropPartial();
  if (stopped_) return os::kObexUnavailable;
  if (!received_.empty()) return os::kObexForbidden;  // one beam per start
  // An unannounced length, -1, passes here; Body holds such a beam to the same limit.
  if (length > kMaxBeamBytes) return os::kObexEntityTooLarge;
  std::u16string target(kBeamFolder);
  target += name;
  if (!os::IsValidPhonePath(target)) return os::kObexForbidden;
  // Hidden and of a name no sender chooses, until it is complete.
  partial_ = FreshPhonePath(kBeamFolder, os::Format(u"~beam%d.tmp", static_cast<int>(getpid())));
  if (partial_.empty()) return os::kObexInternalError;
  file_ = os::File::Open(partial_, os::kGenericWrite, 0, os::Disposition::kCreateNew);
  if (!file_.IsOpen()) {
    // Whatever has this name now may not be ours, so DropPartial must not delete it.
    partial_.clear();
    return os::kObexInternalError;
  }
  os::SetFileAttributes(partial_, os::kAttrHidden);
  name_ = name;
  length_ = length;
  receivedBytes_ = 0;
  if (progress_) progress_(name_, 0, length_);
  return os::kObexContinue;
}

uint8_t BeamReceiver::Body(std::span<const uint8_t> data) {
  if (stopped_) return os::kObexUnavailable;
  if (!file_.IsOpen()) return os::kObexInternalError;
  // The chunk is checked before it is written: with 1000 bytes announced and 900 stored, one of
  // 200 is refused and the count stays at 900.
  if (receivedBytes_ + static_cast<int64_t>(data.size()) > kMaxBeamBytes ||
      (length_ >= 0 && receivedBytes_ + static_cast<int64_t>(data.size()) > length_)) {
    return os::kObexEntityTooLarge;
  }
  if (!file_.Write(data.data(), data.size())) return os::kObexInternalError;
  receivedBytes_ += static_cast<int64_t>(data.size());
  if (progress_) progress_(name_, receivedBytes_, length_);
  return os::kObexContinue;
}

uint8_t BeamReceiver::EndPut() {
  if (!file_.IsOpen()) return os::kObexInternalError;
  // Fewer bytes than announced: something was lost on the way.
  if (length_ >= 0 && receivedBytes_ != length_) {
    DropPartial();
    return os::kObexBadRequest;
  }
  const bool written = file_.Flush() && file_.Close();
  if (!written) {
    DropPartial();
    return os::kObexInternalError;
  }
  // MoveFile never replaces: a name taken meanwhile makes us look again.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const std::u16string target = FreshPhonePath(kBeamFolder, name_);
    if (target.empty()) break;
    if (os::MoveFile(partial_, target)) {
      os::SetFileAttributes(target, os::kAttrNormal);
      // The file has moved; an empty name keeps DropPartial from deleting anything later.
      partial_.clear();
      received_ = target;
      return os::kObexSuccess;
    }
  }
  DropPartial();
  return os::kObexInternalError;
}

void BeamReceiver::AbortPut() {
  DropPartial();
}

void BeamReceiver::DropPartial() {
  file_.Close();
  if (!partial_.empty()) os::DeleteFile(partial_);
  partial_.clear();
}

}  // namespace phone
