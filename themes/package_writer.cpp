#include "themes/package_writer.h"

#include <cstring>

#include "platform/os/clock.h"
#include "platform/os/file.h"
#include "platform/os/text.h"
#include "platform/os/time.h"

namespace themes {

namespace {

constexpr size_t kPieceSize = 4096;
constexpr uint32_t kMaxBlockData = 32768;
constexpr uint32_t kHeaderSize = 36;
constexpr uint32_t kFolderEntrySize = 8;
constexpr uint32_t kFirstFileEntry = kHeaderSize + kFolderEntrySize;
constexpr uint32_t kBlockHeaderSize = 8;
constexpr uint16_t kAttributeMask = 0x27;

void Put16(uint8_t* at, uint32_t value) {
  at[0] = value & 0xFF;
  at[1] = (value >> 8) & 0xFF;
}

void Put32(uint8_t* at, uint32_t value) {
  Put16(at, value & 0xFFFF);
  Put16(at + 2, value >> 16);
}

}  // namespace

bool PackageWriter::DosDateTime(uint64_t fileTime, uint16_t& date, uint16_t& time) {
  os::SystemTime t;
  if (!os::FileTimeToSystemTime(fileTime, t)) return false;
  date = static_cast<uint16_t>((t.year - 1980) * 512 + t.month * 32 + t.day);
  time = static_cast<uint16_t>(t.hour * 2048 + t.minute * 32 + t.second / 2);
  return true;
}

bool PackageWriter::AddFile(const char16_t* path, const char16_t* storedName) {
  if (!path || os::GetFileAttributes(path) == os::kInvalidAttributes) return false;
  std::u16string_view full(path);
  size_t slash = full.rfind(u'\\');
  std::u16string name(storedName                           ? std::u16string_view(storedName)
                      : slash == std::u16string_view::npos ? full
                                                           : full.substr(slash + 1));
  // A name turned into "?" marks could not be extracted on the receiving phone.
  if (!os::FitsCp1251(name)) return false;
  entries_.push_back({std::u16string(full), std::move(name)});
  return true;
}

// One run of WritePackage: the output, the data file and the running counts.
// Any failure makes the whole run fail; the destructor then removes both
// files, so a damaged cabinet is never left behind.
class PackageWriter::Writing {
 public:
  Writing(std::u16string_view outputPath)
      : outputPath_(outputPath), dataPath_(std::u16string(outputPath) + u".tmp") {}

  ~Writing() {
    output_.Close();
    data_.Close();
    os::DeleteFile(dataPath_);
    if (!succeeded_) os::DeleteFile(outputPath_);
  }

  bool Run(const std::vector<Entry>& entries) {
    uint32_t setId = os::TickCount() & 0xFFFF;
    output_ = os::File::Open(outputPath_, os::kGenericWrite, 0, os::Disposition::kCreateAlways);
    if (!output_.IsOpen()) return false;
    data_ = os::File::Open(dataPath_, os::kGenericRead | os::kGenericWrite, 0,
                           os::Disposition::kCreateAlways);
    if (!data_.IsOpen()) return false;

    uint8_t headers[kFirstFileEntry] = {};
    FillHeaders(headers, setId, 0, 0);
    if (!output_.Write(headers, sizeof headers)) return false;
    for (const Entry& entry : entries) {
      if (!StoreFile(entry)) return false;
    }
    if (blockSize_ > 0 && !FlushBlock()) return false;

    int64_t firstBlock = output_.Size();
    if (firstBlock < 0 || !CopyDataToOutput()) return false;
    int64_t cabinetSize = output_.Size();
    if (cabinetSize < 0 || cabinetSize > UINT32_MAX || blockCount_ > UINT16_MAX ||
        fileCount_ > UINT16_MAX) {
      return false;
    }
    FillHeaders(headers, setId, static_cast<uint32_t>(cabinetSize),
                static_cast<uint32_t>(firstBlock));
    if (output_.Seek(0, os::SeekOrigin::kBegin) != 0 || !output_.Write(headers, sizeof headers)) {
      return false;
    }
    if (!data_.Close() || !output_.Close()) return false;
    succeeded_ = true;
    return true;
  }

 private:
  void FillHeaders(uint8_t* h, uint32_t setId, uint32_t cabinetSize, uint32_t firstBlock) {
    std::memset(h, 0, kFirstFileEntry);
    std::memcpy(h, "MSCF", 4);
    Put32(h + 8, cabinetSize);
    Put32(h + 16, kFirstFileEntry);
    h[24] = 3;  // version 1.3
    h[25] = 1;
    Put16(h + 26, 1);  // one folder
    Put16(h + 28, fileCount_);
    Put16(h + 32, setId);
    Put32(h + 36, firstBlock);
    Put16(h + 40, blockCount_);
  }

  // A block is assembled in memory and written with its header in one go,
  // so the data file is written strictly forward.
  bool FlushBlock() {
    Put16(block_ + 4, blockSize_);
    Put16(block_ + 6, blockSize_);
    ++blockCount_;
    bool written = data_.Write(block_, kBlockHeaderSize + blockSize_);
    blockSize_ = 0;
    return written;
  }

  // Reads the next piece of `source` into the block, flushing the block
  // first when the piece would not fit. The piece is read straight into the
  // block while a whole piece has room there. Gives the piece's size or -1.
  int64_t ReadPiece(os::File& source) {
    const bool roomForPiece = blockSize_ + kPieceSize <= kMaxBlockData;
    uint8_t* target = roomForPiece ? block_ + kBlockHeaderSize + blockSize_ : buffer_;
    int64_t got = source.Read(target, kPieceSize);
    if (got <= 0) return got;
    const uint32_t size = static_cast<uint32_t>(got);
    if (!roomForPiece) {
      if (blockSize_ + size > kMaxBlockData && !FlushBlock()) return -1;
      std::memcpy(block_ + kBlockHeaderSize + blockSize_, buffer_, size);
    }
    blockSize_ += size;
    return got;
  }

  // Stores one entry; a file that has gone since it was added is left out.
  bool StoreFile(const Entry& entry) {
    os::FileInfo info;
    if (!os::GetFileInfo(entry.path, info) || (info.attributes & os::kAttrDirectory)) return true;
    os::File source =
        os::File::Open(entry.path, os::kGenericRead, 0, os::Disposition::kOpenExisting);
    if (!source.IsOpen()) return true;
    uint16_t date = 0;
    uint16_t time = 0;
    DosDateTime(info.lastWrite.ticks, date, time);

    uint64_t fileSize = 0;
    while (true) {
      int64_t got = ReadPiece(source);
      if (got < 0) return false;  // a cabinet with a cut file would install a broken theme
      fileSize += static_cast<uint64_t>(got);
      if (got < static_cast<int64_t>(kPieceSize)) break;
    }
    if (fileSize > UINT32_MAX || folderOffset_ + fileSize > UINT32_MAX) return false;

    std::string name = os::ToCp1251(entry.storedName);
    uint8_t fixed[16] = {};
    Put32(fixed, static_cast<uint32_t>(fileSize));
    Put32(fixed + 4, static_cast<uint32_t>(folderOffset_));
    Put16(fixed + 10, date);
    Put16(fixed + 12, time);
    Put16(fixed + 14, info.attributes & kAttributeMask);
    folderOffset_ += fileSize;
    ++fileCount_;
    return output_.Write(fixed, sizeof fixed) && output_.Write(name.c_str(), name.size() + 1);
  }

  bool CopyDataToOutput() {
    return data_.Seek(0, os::SeekOrigin::kBegin) == 0 && data_.CopyRestTo(output_);
  }

  std::u16string outputPath_;
  std::u16string dataPath_;
  os::File output_;
  os::File data_;
  uint8_t buffer_[kPieceSize];
  uint8_t block_[kBlockHeaderSize + kMaxBlockData] = {};
  uint32_t blockSize_ = 0;
  uint32_t blockCount_ = 0;
  uint32_t fileCount_ = 0;
  uint64_t folderOffset_ = 0;
  bool succeeded_ = false;
};

bool PackageWriter::WritePackage(std::u16string_view outputPath) {
  if (entries_.empty()) return false;
  Writing writing(outputPath);
  return writing.Run(entries_);
}

}  // namespace themes
