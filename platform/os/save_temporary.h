// A file is saved whole or not at all: the new content goes into a temporary
// file beside it, which is then renamed over it. The temporary's name is the
// file's own name with ".~PID-N" after it (PID the saving process, N counting
// its saves), so two programs saving the same file never write into each
// other's temporary. A save cut short (the program killed) leaves its
// temporary behind; it is removed the next time that file is saved or
// loaded, and folder listings never show such names.
#pragma once

#include <string>
#include <string_view>

namespace os {

// A fresh temporary's phone path for saving `target`; "" when the longer
// name would not be a valid phone path.
std::u16string SaveTemporaryPath(std::u16string_view target);

// True when `name` (one name, no folder) is a save's temporary.
bool IsSaveTemporaryName(std::u16string_view name);

// Removes the temporaries that saves of `target` by processes that have
// ended left behind. Those of running processes are kept: they may be
// saving right now.
void RemoveStaleSaveTemporaries(std::u16string_view target);

}  // namespace os
