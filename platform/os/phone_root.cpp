/*
 * Finds the host folder of the current phone once per process and remembers it behind a mutex. The
 * state and run folders are derived from that root on each call and created when absent; with no
 * root they are empty strings.
 */
#include "platform/os/phone_root.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <mutex>

namespace os {

namespace {

std::mutex& RootMutex() {
  static std::mutex mutex;
  return mutex;
}

// Hold RootMutex while using this reference or the one from RootKnown.
std::string& RootSlot() {
  static std::string root;
  return root;
}

bool& RootKnown() {
  static bool known = false;
  return known;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Canonical(const std::string& path) {
  char buffer[PATH_MAX];
  // A path that cannot be resolved, such as a folder not yet made, is kept as given.
  if (!realpath(path.c_str(), buffer)) return path;
  return buffer;
}

std::string Discover() {
  if (const char* env = std::getenv("PHONE_ROOT"); env && *env) return Canonical(env);
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return {};
  // readlink writes no terminating zero, so the length comes from its result.
  std::string folder(exe, static_cast<size_t>(n));
  while (true) {
    size_t slash = folder.rfind('/');
    if (slash == std::string::npos) return {};
    // For /opt/phone/bin/app this tries /opt/phone/bin, then /opt/phone, then /opt.
    folder.resize(slash);
    if (IsFolder((folder.empty() ? std::string("/") : folder) + "/.phone")) return folder;
    if (folder.empty()) return {};
  }
}

std::string EnsureFolder(const std::string& path) {
  if (!IsFolder(path)) mkdir(path.c_str(), 0700);
  return path;
}

}  // namespace

std::string PhoneRoot() {
  std::lock_guard<std::mutex> lock(RootMutex());
  if (!RootKnown()) {
    RootSlot() = Discover();
    // A separate flag, since an empty root is also an answer and is not searched for again.
    RootKnown() = true;
  }
  return RootSlot();
}

void SetPhoneRoot(const std::string& hostFolder) {
  std::lock_guard<std::mutex> lock(RootMutex());
  std::string root = Canonical(hostFolder);
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  RootSlot() = root;
  RootKnown() = true;
  setenv("PHONE_ROOT", root.c_str(), 1);
}

std::string PhoneStateFolder() {
  std::string root = PhoneRoot();
  if (root.empty()) return {};
  return EnsureFolder(root + "/.phone");
}

std::string PhoneRunFolder() {
  // mkdir makes only the last folder of a path, so the state folder has to come first.
  std::string state = PhoneStateFolder();
  if (state.empty()) return {};
  return EnsureFolder(state + "/run");
}

}  // namespace os
