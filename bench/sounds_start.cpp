// The sounds dialog from its start to its first painted screen with 5,000
// sound files on the storage card (the search of \Windows\ and the card, the
// display name of every file, thirteen lists filled and sorted), against
// find(1) listing the same files on the same card; and how it grows: the
// time with 5,000 files over ten times the time with 500.
//
// The dialog runs on the window system's headless display with a clock on
// which its please-wait dialog's fixed pauses pass at once: they are waits,
// not work. The time ends when the first paint of the dialog is done.
#include <ftw.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/after_first_paint.h"
#include "bench/bench_support.h"
#include "platform/os/clock.h"
#include "platform/os/phone_database.h"
#include "platform/os/phone_root.h"
#include "platform/os/shell_folders.h"
#include "platform/ui/messages.h"
#include "platform/ui/resources.h"
#include "sounds/resources.h"
#include "sounds/sounds_dialog.h"

namespace {

using bench::MakeFolder;
using bench::Write;

constexpr int kRounds = 9;

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  return ::remove(path);
}

// The dialog, ended as soon as its first screen is painted.
class TimedSounds : public bench::AfterFirstPaint<sounds::SoundsDialog> {
 public:
  TimedSounds() : AfterFirstPaint(sounds::kMainMenuBar) {}
  std::chrono::steady_clock::time_point painted;
  int files = 0;

 protected:
  void OnFirstScreen(ui::Window) override {
    painted = std::chrono::steady_clock::now();
    files = static_cast<int>(SoundsDialog::files().size());
    End(2);
  }
};

// A phone with `count` sound files on its card, in folders of 100, and a
// few in \Windows\.
struct SoundPhone {
  explicit SoundPhone(int count) {
    const char* tmp = std::getenv("TMPDIR");
    root = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-sounds-XXXXXX";
    if (!mkdtemp(root.data())) return;
    MakeFolder(root + "/.phone");
    for (const char* folder : {"/Windows", "/My Documents", "/Program Files", "/Storage Card"})
      MakeFolder(root + folder);
    for (const char* name : {"Alarm1.wav", "Ring.mid", "Startup.wav", "Infbeg.wav"})
      Write(root + "/Windows/" + name, "RIFF");
    card = root + "/Storage Card";
    const char* const kinds[] = {"wav", "mid", "WAV"};
    for (int i = 0; i < count; ++i) {
      if (i % 100 == 0) MakeFolder(card + "/Music " + std::to_string(i / 100));
      char name[48];
      std::snprintf(name, sizeof name, "/Music %d/Track %05d.%s", i / 100, (i * 7919) % 100000,
                    kinds[i % 3]);
      Write(card + name, "RIFF");
    }
  }
  ~SoundPhone() {
    os::PhoneDatabase::CloseThreadConnections();
    nftw(root.c_str(), RemoveEntry, 32, FTW_DEPTH | FTW_PHYS);
  }
  std::string root, card;
};

// Medians of the dialog's time to its first screen and of find's over the card.
void Measure(int count, double& dialog, double& find, int& listed, int& found) {
  SoundPhone phone(count);
  os::SetPhoneRoot(phone.root);
  os::SetProgramPathForTesting(u"\\Program Files\\Stylekit\\sounds.exe");
  const std::string listing = phone.root + "/find.txt";
  const std::vector<std::string> command = {"find",  phone.card, "-type",  "f",     "(", "-iname",
                                            "*.wav", "-o",       "-iname", "*.mid", ")"};
  std::vector<double> times, findTimes;
  {
    os::ManualClock clock;
    clock.SetSleepAdvances(true);
    for (int round = 0; round < kRounds; ++round) {
      TimedSounds dialog;
      const auto start = std::chrono::steady_clock::now();
      dialog.Run(sounds::kMainDialog);
      times.push_back(std::chrono::duration<double>(dialog.painted - start).count());
      listed = dialog.files;
      findTimes.push_back(bench::Seconds([&] { bench::RunTool(command, listing); }));
    }
  }
  found = 0;
  if (FILE* f = std::fopen(listing.c_str(), "r")) {
    char line[4096];
    while (std::fgets(line, sizeof line, f)) ++found;
    std::fclose(f);
  }
  dialog = bench::Median(times);
  find = bench::Median(findTimes);
}

}  // namespace

int main() {
  sounds::AddSoundsResources();
  double dialog = 0, find = 0, smallDialog = 0, smallFind = 0;
  int listed = 0, found = 0, smallListed = 0, smallFound = 0;
  Measure(500, smallDialog, smallFind, smallListed, smallFound);
  Measure(5000, dialog, find, listed, found);
  ui::Resources::Program().Clear();

  std::printf("5,000 files: the dialog listed %d (4 of them in \\Windows\\), find %d\n", listed,
              found);
  std::printf("dialog to first screen %.2f ms, find %.2f ms (median of %d)\n", dialog * 1e3,
              find * 1e3, kRounds);
  std::printf("500 files: dialog %.2f ms, find %.2f ms\n", smallDialog * 1e3, smallFind * 1e3);
  std::printf("scaling: 5,000 files over ten times 500 files %.2f\n", dialog / (10 * smallDialog));
  if (listed != found + 4 || smallListed != smallFound + 4) {
    std::printf("the two disagree\n");
    return 1;
  }
  std::printf("ratio sounds_start %.2f\n", dialog / find);
  return 0;
}
