/*
 * Lists the entries of a cabinet held in memory and unpacks them one at a time into byte vectors,
 * with libmspack doing the decoding. Open builds a State, checks every entry and stores the result
 * in entries_ and state_ only at the end. libmspack works through the callbacks in kMemorySystem,
 * where OpenTarget turns a Target into the MemoryFile that the others read, write or seek. Find
 * gives the index that Extract takes. The packed bytes stay in State, because each Extract reads
 * from them again.
 */
#include "phone/installer/cabinet.h"

#include <mspack.h>

#include <cstdlib>
#include <cstring>

#include "platform/os/text.h"

namespace phone {
namespace {

// libmspack reaches its files only through the mspack_system it is given. The
// "file names" handed to it are pointers to our own descriptions of a memory
// block to read or a buffer to fill, so nothing ever touches a host path.

// What an mspack_file handed to libmspack really is.
struct MemoryFile {
  // A reader has `source` and moves `position`; a writer has `sink` and `limit`, and its position
  // is the sink's size. The two pointers are not set together, and the callbacks tell the kinds
  // apart by them.
  const std::vector<uint8_t>* source = nullptr;
  size_t position = 0;
  std::vector<uint8_t>* sink = nullptr;
  size_t limit = 0;
};

MemoryFile* Of(mspack_file* file) {
  return reinterpret_cast<MemoryFile*>(file);
}

// Passed to libmspack cast to a `const char*`. It must live as long as libmspack may open that
// name: for the cabinet itself until it is closed, since extraction opens it again.
struct Target {
  const std::vector<uint8_t>* source = nullptr;
  std::vector<uint8_t>* sink = nullptr;
  size_t limit = 0;
};

// The MemoryFile belongs to libmspack until it calls CloseTarget. Any other mode, or one the
// target has no vector for, gives null, which libmspack takes as a failed open.
mspack_file* OpenTarget(mspack_system*, const char* name, int mode) {
  const auto* target = reinterpret_cast<const Target*>(name);
  if (!target) return nullptr;
  auto* file = new MemoryFile;
  if (mode == MSPACK_SYS_OPEN_READ && target->source) {
    file->source = target->source;
  } else if (mode == MSPACK_SYS_OPEN_WRITE && target->sink) {
    file->sink = target->sink;
    file->limit = target->limit;
    file->sink->clear();
  } else {
    delete file;
    return nullptr;
  }
  return reinterpret_cast<mspack_file*>(file);
}

void CloseTarget(mspack_file* file) {
  delete Of(file);
}

// Returns fewer bytes near the end, 0 past it and -1 for errors: with 10 bytes and position 8, a
// request for 4 gives 2.
int ReadTarget(mspack_file* handle, void* buffer, int bytes) {
  MemoryFile* file = Of(handle);
  if (!file || !file->source || bytes < 0) return -1;
  const std::vector<uint8_t>& source = *file->source;
  // A seek may have gone past the end, where the bare subtraction would wrap round to a huge
  // count.
  size_t available = file->position < source.size() ? source.size() - file->position : 0;
  size_t count = std::min(available, static_cast<size_t>(bytes));
  if (count) std::memcpy(buffer, source.data() + file->position, count);
  file->position += count;
  return static_cast<int>(count);
}

// Takes a block whole or not at all: with limit 100 and 96 bytes stored, a block of 8 is refused
// and the 96 stay.
int WriteTarget(mspack_file* handle, void* buffer, int bytes) {
  MemoryFile* file = Of(handle);
  if (!file || !file->sink || bytes < 0) return -1;
  // More than the entry claims is damage; stop before it costs memory.
  if (file->sink->size() + static_cast<size_t>(bytes) > file->limit) return -1;
  const auto* data = static_cast<const uint8_t*>(buffer);
  file->sink->insert(file->sink->end(), data, data + bytes);
  return bytes;
}

int SeekTarget(mspack_file* handle, off_t offset, int mode) {
  MemoryFile* file = Of(handle);
  if (!file || !file->source) return -1;
  off_t base = 0;
  if (mode == MSPACK_SYS_SEEK_CUR) base = static_cast<off_t>(file->position);
  if (mode == MSPACK_SYS_SEEK_END) base = static_cast<off_t>(file->source->size());
  if (mode != MSPACK_SYS_SEEK_START && mode != MSPACK_SYS_SEEK_CUR && mode != MSPACK_SYS_SEEK_END)
    return -1;
  // A position past the end is allowed, as on a host file (reads there give
  // nothing); one before the start, or absurdly far, is not.
  constexpr off_t kFarthest = static_cast<off_t>(kMaxCabinetBytes) * 2;
  // Tested before the addition, so that `base + offset` stays small and cannot overflow.
  if (offset < -kFarthest || offset > kFarthest) return -1;
  const off_t target = base + offset;
  if (target < 0 || target > kFarthest) return -1;
  file->position = static_cast<size_t>(target);
  return 0;
}

off_t TellTarget(mspack_file* handle) {
  MemoryFile* file = Of(handle);
  return file ? static_cast<off_t>(file->sink ? file->sink->size() : file->position) : -1;
}

void Message(mspack_file*, const char*, ...) {}
void* Alloc(mspack_system*, size_t bytes) {
  return std::malloc(bytes);
}
void Free(void* pointer) {
  std::free(pointer);
}
// libmspack passes the source first, memmove wants the destination first.
void Copy(void* source, void* dest, size_t bytes) {
  std::memmove(dest, source, bytes);
}

// The order is that of mspack_system's members, and the library requires the closing null.
mspack_system kMemorySystem = {OpenTarget, CloseTarget, ReadTarget, WriteTarget,
                               SeekTarget, TellTarget,  Message,    Alloc,
                               Free,       Copy,        nullptr};

}  // namespace

// Must stay at one address: `source` points at `bytes`, and libmspack holds a pointer to `source`.
// Moving the unique_ptr in Open keeps both good.
struct Cabinet::State {
  std::vector<uint8_t> bytes;
  Target source;
  mscab_decompressor* decompressor = nullptr;
  mscabd_cabinet* cabinet = nullptr;
  // Borrowed from the cabinet's own list, so they end when it is closed. Indexes match entries_.
  std::vector<mscabd_file*> files;

  ~State() {
    if (decompressor) {
      // Closing goes through the decompressor, so it comes before destroying it.
      if (cabinet) decompressor->close(decompressor, cabinet);
      mspack_destroy_cab_decompressor(decompressor);
    }
  }
};

// Defined here because deleting a State through the unique_ptr needs the complete type.
Cabinet::Cabinet() = default;
Cabinet::~Cabinet() = default;

bool Cabinet::Open(std::vector<uint8_t> bytes) {
  // The earlier cabinet goes first, so after a failed Open there are no entries and Extract
  // refuses any index.
  state_.reset();
  entries_.clear();
  if (bytes.empty() || bytes.size() > kMaxCabinetBytes) return false;
  auto state = std::make_unique<State>();
  state->bytes = std::move(bytes);
  state->source.source = &state->bytes;
  state->decompressor = mspack_create_cab_decompressor(&kMemorySystem);
  if (!state->decompressor) return false;
  // Damage is refused, never repaired or salvaged around.
  state->decompressor->set_param(state->decompressor, MSCABD_PARAM_FIXMSZIP, 0);
  state->decompressor->set_param(state->decompressor, MSCABD_PARAM_SALVAGE, 0);
  state->cabinet =
      state->decompressor->open(state->decompressor, reinterpret_cast<const char*>(&state->source));
  if (!state->cabinet) return false;
  // A file of a set of cabinets lacks what the others hold.
  if (state->cabinet->next || (state->cabinet->flags & (MSCAB_HDR_PREVCAB | MSCAB_HDR_NEXTCAB)))
    return false;
  std::vector<CabinetEntry> entries;
  for (mscabd_file* file = state->cabinet->files; file; file = file->next) {
    // Tested before adding: 4096 entries pass, a 4097th refuses the whole cabinet.
    if (entries.size() == kMaxCabinetFiles || !file->folder || file->length > kMaxUnpackedBytes)
      return false;
    CabinetEntry entry;
    std::string_view stored = file->filename ? file->filename : "";
    if (file->attribs & MSCAB_ATTRIB_UTF_NAME) {
      // An entry with an undecodable name is kept, so entries and files stay in step; Find passes
      // over the empty name.
      if (!DecodeUtf8Strict(stored, entry.name)) entry.name.clear();
    } else {
      entry.name = os::FromCp1251(stored);
    }
    entry.size = file->length;
    entry.attributes = file->attribs & (MSCAB_ATTRIB_RDONLY | MSCAB_ATTRIB_HIDDEN |
                                        MSCAB_ATTRIB_SYSTEM | MSCAB_ATTRIB_ARCH);
    entries.push_back(std::move(entry));
    state->files.push_back(file);
  }
  entries_ = std::move(entries);
  state_ = std::move(state);
  return true;
}

int Cabinet::Find(std::u16string_view name) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (!entries_[i].name.empty() && os::EqualsNoCase(entries_[i].name, name))
      return static_cast<int>(i);
  }
  return -1;
}

bool Cabinet::Extract(int index, std::vector<uint8_t>& out) {
  out.clear();
  if (!state_ || index < 0 || static_cast<size_t>(index) >= state_->files.size()) return false;
  mscabd_file* file = state_->files[index];
  Target sink;
  sink.sink = &out;
  sink.limit = file->length;
  int status = state_->decompressor->extract(state_->decompressor, file,
                                             reinterpret_cast<const char*>(&sink));
  // WriteTarget stops output that is too long; the size test here catches output that is too
  // short.
  if (status != MSPACK_ERR_OK || out.size() != file->length) {
    out.clear();
    return false;
  }
  return true;
}

// On failure `text` may hold the part decoded so far, so callers must discard it, as Open does.
bool DecodeUtf8Strict(std::string_view bytes, std::u16string& text) {
  text.clear();
  for (size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<uint8_t>(bytes[i]);
    uint32_t code = 0;
    size_t length = 0;
    // The smallest code that needs this many bytes. C0 AF decodes to hex 2F, below 80, and is
    // refused as overlong.
    uint32_t minimum = 0;
    if (lead < 0x80) {
      code = lead;
      length = 1;
    } else if ((lead & 0xE0) == 0xC0) {
      code = lead & 0x1F;
      length = 2;
      minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      code = lead & 0x0F;
      length = 3;
      minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      code = lead & 0x07;
      length = 4;
      minimum = 0x10000;
    } else {
      return false;
    }
    // Keeps the loop below inside the string when the last sequence is cut off.
    if (i + length > bytes.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<uint8_t>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      // Each following byte adds six bits: E2 82 AC goes from 2 to 82 to 20AC, in hex.
      code = (code << 6) | (next & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    if (code >= 0x10000) {
      // Splits into a surrogate pair: U+1F600 leaves F600, whose upper bits give D83D and lower
      // ten DE00.
      code -= 0x10000;
      text += static_cast<char16_t>(0xD800 + (code >> 10));
      text += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      text += static_cast<char16_t>(code);
    }
    i += length;
  }
  return true;
}

}  // namespace phone
