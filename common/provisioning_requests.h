// How the suite changes the phone's home screen: configuration-provisioning
// documents handed to the platform's provisioning service, and the
// home-screen background built on them.
#pragma once

#include <string>
#include <string_view>

namespace common {

// The text with the five XML special characters (& < > " ') replaced by
// their character references, ready to stand in an attribute value.
std::u16string EscapeXml(std::u16string_view text);

// Hands `document` to the provisioning service to be processed; true when
// the service did not report a failure. Its answer is released unread.
bool SubmitProvisioningDocument(std::u16string_view document);

// Makes `imagePath` the home-screen background (the empty path removes the
// background image), re-applying the current scheme with it. A refusal is
// not reported.
void ApplyHomeBackground(std::u16string_view imagePath);

// The current background image's path; empty when there is none or it
// cannot be read. Writes no value.
std::u16string GetHomeBackground();

}  // namespace common
