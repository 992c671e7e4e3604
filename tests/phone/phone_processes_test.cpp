#include "phone/phone_processes.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/os/clock.h"
#include "tests/support/temp_phone.h"

extern char** environ;

namespace phone {
namespace {

// A child of this process, standing for a program the phone started, in a
// process group of its own. `shell` runs as `sh -c`; its own children stand
// for what that program starts in turn.
class Child {
 public:
  explicit Child(const char* shell) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(shell),
                    nullptr};
    if (posix_spawn(&pid_, "/bin/sh", nullptr, &attributes, argv, environ) != 0) pid_ = 0;
    posix_spawnattr_destroy(&attributes);
  }
  ~Child() {
    Kill();
    Reap();
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  pid_t pid() const { return pid_; }
  // Killed, it stays a zombie until reaped.
  void Kill() {
    if (pid_ > 0) ::kill(-pid_, SIGKILL);
  }
  void Reap() {
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
};

// Whether `processes` sees a newcomer `afterMs` from now, up to about 2 s
// for what a child starts to show.
bool PendingWithin(PhoneProcesses& processes, const std::set<pid_t>& connected, int64_t afterMs,
                   bool expected) {
  for (int tries = 0; tries < 200; ++tries) {
    if (processes.NewcomersPending(connected, os::NowMs() + afterMs) == expected) return true;
    ::usleep(10000);
  }
  return false;
}

TEST(PhoneProcessesTest, AChildIsPendingUntilItConnectsEndsOrOutstaysItsGrace) {
  Activity activity;
  PhoneProcesses processes(activity);
  EXPECT_FALSE(processes.NewcomersPending({}, os::NowMs()));
  Child child("exec sleep 30");
  ASSERT_GT(child.pid(), 0);
  EXPECT_TRUE(processes.NewcomersPending({}, os::NowMs()));
  // Seen again, its parent as known already, and still within its grace.
  EXPECT_TRUE(processes.NewcomersPending({}, os::NowMs() + 3000));
  EXPECT_FALSE(processes.NewcomersPending({}, os::NowMs() + 5000));
  EXPECT_FALSE(processes.NewcomersPending({child.pid()}, os::NowMs()));
  child.Kill();
  EXPECT_TRUE(PendingWithin(processes, {}, 0, false)) << "a zombie is no newcomer";
  child.Reap();
  EXPECT_FALSE(processes.NewcomersPending({}, os::NowMs()));
}

TEST(PhoneProcessesTest, WhatAConnectedProgramStartsIsPendingAsItAppears) {
  Activity activity;
  PhoneProcesses processes(activity);
  // The program starts its child only when told to, through a pipe it
  // reads itself (the shell's read forks nothing).
  testing_support::TempPhone folder;
  const std::string go = folder.Host("go");
  ASSERT_EQ(::mkfifo(go.c_str(), 0600), 0);
  const std::string shell = "read line < '" + go + "'; sleep 30";
  Child program(shell.c_str());
  ASSERT_GT(program.pid(), 0);
  // The server looks first, with nothing started yet.
  EXPECT_FALSE(processes.NewcomersPending({program.pid()}, os::NowMs()));
  { std::ofstream(go) << "go\n"; }
  // Its child comes after that look: a process seen for the first time.
  EXPECT_TRUE(PendingWithin(processes, {program.pid()}, 0, true));
}

}  // namespace
}  // namespace phone
