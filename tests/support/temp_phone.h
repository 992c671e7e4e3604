// A temporary phone root for one test: made in the host's temp folder with
// its ".phone" state folder, made current for this process (and for the
// programs it starts), removed with everything in it when the test ends.
#pragma once

#include <string>

namespace testing_support {

class TempPhone {
 public:
  TempPhone();
  ~TempPhone();
  TempPhone(const TempPhone&) = delete;
  TempPhone& operator=(const TempPhone&) = delete;

  const std::string& root() const { return root_; }
  // Host path of a root-relative path written with "/" ("Windows/a.wav").
  std::string Host(const std::string& relative) const;
  // Writes a host file (making its folders) without going through the phone.
  void WriteHostFile(const std::string& relative, const std::string& content) const;
  std::string ReadHostFile(const std::string& relative) const;
  void MakeHostFolder(const std::string& relative) const;
  // Makes the host executable `hostProgram` (a program of the build tree)
  // the phone program at the root-relative `relative` ("Windows/rec.exe"),
  // as making a phone does for the phone's own programs: the phone file is
  // a copy, and the phone's record names the build tree's executable. Fails
  // the test when the phone refuses the record.
  void InstallProgram(const std::string& relative, const std::string& hostProgram) const;

 private:
  std::string root_;
};

// Removes a host folder and everything below it (symbolic links are removed,
// never followed).
void RemoveTree(const std::string& path);

}  // namespace testing_support
