// A program killed while it saves a document must leave the file whole: the
// old content or the new, never a part of either.
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/xml_document.h"
#include "tests/support/temp_phone.h"

namespace {

constexpr int kItems = 20000;

// Starts the saver and waits until its first save is done; -1 on failure.
pid_t StartSaver(const char* phonePath) {
  int out[2];
  if (pipe(out) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    std::string program = std::string(STYLEKIT_TEST_PROGRAMS) + "/prog_xml_saver";
    std::string items = std::to_string(kItems);
    execl(program.c_str(), program.c_str(), phonePath, items.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  char line[16] = {};
  ssize_t got = read(out[0], line, sizeof line - 1);
  close(out[0]);
  if (pid < 0 || got <= 0) return -1;
  return pid;
}

// Host files beside the document other than the document itself.
std::vector<std::string> Leftovers(const testing_support::TempPhone& phone) {
  std::vector<std::string> names;
  DIR* dir = opendir(phone.Host("Program Files").c_str());
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != ".." && name != "Wallpaper.xml") names.push_back(name);
  }
  closedir(dir);
  return names;
}

TEST(XmlDocumentSave, KilledMidSaveLeavesOldOrNewContent) {
  testing_support::TempPhone phone;
  phone.WriteHostFile("Program Files/Wallpaper.xml", "<doc variant=\"old\"/>");
  std::mt19937 random(20240501);
  std::uniform_int_distribution<int> pause(0, 40000);
  for (int round = 0; round < 25; ++round) {
    pid_t saver = StartSaver("\\Program Files\\Wallpaper.xml");
    ASSERT_GT(saver, 0) << "round " << round;
    usleep(static_cast<useconds_t>(pause(random)));
    kill(saver, SIGKILL);
    int status = 0;
    waitpid(saver, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saver stopped by itself in round " << round;

    common::XmlDocument document;
    ASSERT_TRUE(document.Load(u"\\Program Files\\Wallpaper.xml")) << "round " << round;
    common::XmlNode doc = document.Root()->SelectNode(u"doc");
    std::u16string variant = doc.Attribute(u"variant").GetValueOrEmpty();
    ASSERT_TRUE(variant == u"a" || variant == u"b") << "round " << round;
    common::XmlNodeList items = doc.SelectNodes(u"item");
    ASSERT_EQ(items.Count(), kItems) << "round " << round;
    EXPECT_EQ(items.Item(kItems - 1).Attribute(u"value").GetValueOrEmpty(), variant);
    // Loading it removed what the killed save left behind.
    EXPECT_EQ(Leftovers(phone), std::vector<std::string>{}) << "round " << round;
  }
}

}  // namespace
