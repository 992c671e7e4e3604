// The phone root: the host folder that holds one phone's files and, in its
// ".phone" folder, the phone's state (database, locks, sockets).
#pragma once

#include <string>

namespace os {

// The host folder of the phone this process belongs to, without a trailing
// "/". PHONE_ROOT names it; otherwise it is the first folder holding ".phone"
// on the way up from the running executable. Empty when there is none.
std::string PhoneRoot();

// Makes this process use another phone root from now on (tools and tests).
// The variable PHONE_ROOT is set too, so programs started later inherit it.
void SetPhoneRoot(const std::string& hostFolder);

// <root>/.phone and <root>/.phone/run (created on demand, mode 0700).
std::string PhoneStateFolder();
std::string PhoneRunFolder();

}  // namespace os
