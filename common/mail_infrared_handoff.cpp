/*
 * Builds a command line or a shell request and hands it to another program. The mail path closes
 * the process it gets back at once; the infrared path keeps its own so that it can wait on it.
 */
#include "common/mail_infrared_handoff.h"

#include "platform/os/process.h"
#include "platform/os/shell.h"

namespace common {

std::u16string MailCommandLine(std::u16string_view path) {
  std::u16string line = u"-attach \"";
  line += path;
  line += u'"';
  return line;
}

void SendByMail(std::u16string_view path, EmptyAttachment empty) {
  if (path.empty() && empty == EmptyAttachment::kStartNothing) return;
  os::StartProgram(kMailProgram, MailCommandLine(path)).Close();
}

void ReceiveByInfrared() {
  os::ShellOpenRequest request;
  request.file = kInfraredReceiver;
  request.verb = u"open";
  request.show = os::kShowNormal;
  os::Process receiver;
  if (os::ShellOpen(request, &receiver)) receiver.Wait();
}

}  // namespace common
