// The phone's configuration-provisioning service: programs change the
// phone's settings by handing it a wap-provisioningdoc, for example
//
//   <wap-provisioningdoc>
//     <characteristic type="Home">
//       <characteristic type="HKCU\ControlPanel\Home">
//         <parm name="BgImage" value="\My Documents\sky.jpg" />
//       </characteristic>
//     </characteristic>
//   </wap-provisioningdoc>
//
// What this phone understands: the "Home" characteristic holding the
// "HKCU\ControlPanel\Home" characteristic, whose parms "Scheme",
// "ColorScheme" and "BgImage" become string values (type 1) of that key
// under HKEY_CURRENT_USER. A document is applied whole or not at all: every
// value it names is written in one registry transaction, and a document the
// service refuses (anything it does not understand, or the write failing)
// changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace os {

// The one flag the service acts on: process the document.
constexpr uint32_t kCfgFlagProcess = 1;

// Limits on what the service reads, in UTF-16 characters and in elements
// nested inside each other (the document element counts 1). The documents
// the phone understands nest 4 deep.
constexpr size_t kMaxProvisioningLength = 1u << 20;
constexpr int kMaxProvisioningDepth = 16;

// Statuses: 0 success, every failure negative.
constexpr long kProvisioningOk = 0;
constexpr long kProvisioningBadFlags = -1;       // flags other than kCfgFlagProcess
constexpr long kProvisioningTooLarge = -2;       // longer than kMaxProvisioningLength
constexpr long kProvisioningTooDeep = -3;        // nested deeper than kMaxProvisioningDepth
constexpr long kProvisioningNotWellFormed = -4;  // not XML, or not a wap-provisioningdoc
constexpr long kProvisioningUnknownElement =
    -5;                                        // an element or attribute the phone has no use for
constexpr long kProvisioningUnknownType = -6;  // a characteristic type the phone does not know
constexpr long kProvisioningUnknownParm = -7;  // a parm the characteristic does not have
constexpr long kProvisioningBadValue = -8;     // a parm without a usable value
constexpr long kProvisioningWriteFailed = -9;  // the registry refused the write

// The document the service answers with: the processed document, on
// success. Owned by the caller; released when it goes out of scope or with
// Release().
class ProvisioningResult {
 public:
  ProvisioningResult() = default;
  ProvisioningResult(ProvisioningResult&&) noexcept = default;
  ProvisioningResult& operator=(ProvisioningResult&&) noexcept = default;
  ProvisioningResult(const ProvisioningResult&) = delete;
  ProvisioningResult& operator=(const ProvisioningResult&) = delete;

  bool empty() const { return length_ == 0; }
  std::u16string_view Text() const { return {text_.get(), length_}; }
  void Release() {
    text_.reset();
    length_ = 0;
  }

 private:
  friend long ProcessProvisioningDocument(std::u16string_view, uint32_t, ProvisioningResult&);
  void Assign(std::u16string_view text);

  std::unique_ptr<char16_t[]> text_;
  size_t length_ = 0;
};

// Processes `document`. `result` is emptied first and receives the
// service's answer on success; on failure it stays empty.
long ProcessProvisioningDocument(std::u16string_view document, uint32_t flags,
                                 ProvisioningResult& result);

}  // namespace os
