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

 private:
  std::string root_;
};

// Removes a host folder and everything below it (symbolic links are removed,
// never followed).
void RemoveTree(const std::string& path);

}  // namespace testing_support
