// How a phone process hands freed memory back to the host. By default the
// C library unmaps every freed block above a small size at once, and gives
// the top of its heap back as soon as a little is free there: a list, a
// bitmap or a sort made again then faults in fresh zeroed pages for all of
// it, which costs as much as the work itself. Kept instead, memory freed
// is used again where it lies.
#pragma once

namespace os {

// Blocks of up to 4 MB come from the heap rather than a mapping of their
// own, and up to 8 MB of freed heap stays with the process. What the
// process holds at its peak is unchanged; after a large free it may keep
// up to that much more than before. Safe to call more than once.
void KeepFreedMemoryForReuse();

}  // namespace os
