// Filling a numbered check list with rows as the wallpaper browser does (a
// name and a full path per row, a few ticked), then fitting its columns and
// sorting it by name: one list of 50,000 rows against ten lists of 5,000
// held at once, measured alternately in the same run. A fill and sort that
// grow linearly take the same time for both.
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "common/numbered_list.h"
#include "platform/os/text.h"
#include "platform/ui/screen.h"
#include "platform/ui/test_driver.h"

namespace {

constexpr int kLarge = 50000;
constexpr int kSmall = 5000;
constexpr int kRounds = 15;

struct Row {
  std::u16string name;
  std::u16string path;
};

// Picture names in the order a card's folders give them: sorted within a
// folder, the folders one after another, so the list's own order is not the
// order of the names.
std::vector<Row> Rows(int count) {
  std::vector<Row> rows;
  rows.reserve(static_cast<size_t>(count));
  std::mt19937 random(static_cast<unsigned>(count));
  for (int i = 0; i < count; ++i) {
    const unsigned serial = random() % 100000;
    std::u16string name = os::Format(u"%s%05d.jpg", i % 4 ? u"IMG_" : u"DSC", serial);
    rows.push_back({name, os::Format(u"\\Storage Card\\Album %d\\", i / 100) + name});
  }
  return rows;
}

struct Owner : ui::WindowProcedure {
  bool OnMessage(const ui::Message&, ui::LResult&) override { return false; }
};

// A list on a window of its own, filled, fitted and sorted once.
struct FilledList {
  explicit FilledList(const std::vector<Row>& rows) {
    ui::CreateParams params;
    params.className = u"ListFillBench";
    params.style = ui::WS_VISIBLE;
    params.rect = ui::kWorkArea;
    params.procedure = &owner;
    window = ui::CreateWindow(params);
    list.Create(window, {0, 0, 176, 108}, common::kShowCheck | common::kShowText);
    seconds = bench::Seconds([&] {
      std::vector<common::ListItem> items;
      items.reserve(rows.size());
      for (const Row& row : rows) items.push_back({row.name, row.path, 0});
      list.AddItems(items);
      for (size_t i = 0; i < rows.size(); i += 97) list.SetChecked(static_cast<int>(i), true);
      list.FillWidth();
      list.SortByText();
    });
  }
  ~FilledList() {
    list.window().Destroy();
    window.Destroy();
  }

  Owner owner;
  ui::Window window;
  common::CheckList list;
  double seconds = 0;
};

}  // namespace

int main() {
  ui::TestDriver driver;
  const std::vector<Row> large = Rows(kLarge);
  std::vector<std::vector<Row>> smalls;
  for (int i = 0; i < kLarge / kSmall; ++i) smalls.push_back(Rows(kSmall + i));
  for (auto& small : smalls) small.resize(kSmall);

  std::vector<double> largeTimes, smallTimes;
  int listed = 0, smallListed = 0;
  for (int round = 0; round < kRounds; ++round) {
    {
      FilledList one(large);
      largeTimes.push_back(one.seconds);
      listed = one.list.RowCount();
    }
    // The ten lists are all kept until the last is filled, so that both
    // sides fill the same amount of memory: the comparison is of the work
    // per row, not of a small list's memory reused while still in the cache.
    std::vector<std::unique_ptr<FilledList>> ten;
    double tenSmall = 0;
    for (const auto& small : smalls) {
      ten.push_back(std::make_unique<FilledList>(small));
      tenSmall += ten.back()->seconds;
      smallListed = ten.back()->list.RowCount();
    }
    smallTimes.push_back(tenSmall);
  }
  const double l = bench::Median(largeTimes), s = bench::Median(smallTimes);
  std::printf("rows listed %d and 10 x %d\n", listed, smallListed);
  std::printf("50,000 rows: %.1f ms (%.2f us a row); 10 x 5,000 rows: %.1f ms (%.2f us a row)\n",
              l * 1e3, l * 1e6 / kLarge, s * 1e3, s * 1e6 / kLarge);
  if (listed != kLarge || smallListed != kSmall) return 1;
  std::printf("ratio list_fill %.2f\n", l / s);
  return 0;
}
