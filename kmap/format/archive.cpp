/*
 * Implements the Archive declared in archive.h. Four factories make an archive that loads from a
 * file or from memory, or that stores to a temporary file or to a growing byte vector. The typed
 * operations (u32, i32, count, text, block) either encode through writeRaw or decode through
 * readRaw, depending on the mode. The first error is kept in error_, and every raw read or write
 * checks ok() first, so after a failure reads give zeros and writes are dropped. A stored file
 * appears at its path only through finish(); destroying the archive without finish() removes the
 * temporary file.
 */
#include "format/archive.h"

#include <cstring>
#include <utility>

#include "platform/ansi_codepage.h"
#include "platform/files.h"

namespace qlm {

namespace {
constexpr size_t kFileBufferSize = 4096;
// A first length byte of 0xFF means a 16-bit value follows.
constexpr uint8_t kLongLength = 0xFF;
// As that 16-bit value, 0xFFFE marks UTF-16 text instead of giving a length.
constexpr uint16_t kUtf16Mark = 0xFFFE;
// As a 16-bit count or length, 0xFFFF means the real 32-bit value follows.
constexpr uint16_t kWideLength = 0xFFFF;
}  // namespace

Archive Archive::loadFile(const std::string& path) {
    Archive ar(Mode::Loading);
    const auto size = platform::fileSize(path);
    // When fileSize gives no size, the file is not opened and the archive reports CannotOpen.
    ar.file_ = size ? std::fopen(path.c_str(), "rb") : nullptr;
    if (ar.file_ == nullptr) {
        ar.error_ = ArchiveError::CannotOpen;
        return ar;
    }
    ar.fileBuffer_.resize(kFileBufferSize);
    // The stream buffers into fileBuffer_, which the archive owns until closeFile. Moving the
    // vector in the move constructor keeps the same heap storage, so the stream's buffer stays
    // valid.
    std::setvbuf(ar.file_, ar.fileBuffer_.data(), _IOFBF, ar.fileBuffer_.size());
    // size_ bounds every later read through remaining().
    ar.size_ = *size;
    return ar;
}

Archive Archive::loadMemory(const uint8_t* data, size_t size) {
    Archive ar(Mode::Loading);
    // No copy is made, so the caller's bytes must stay valid while the archive is used.
    ar.input_ = data;
    ar.size_ = size;
    return ar;
}

Archive Archive::storeFile(const std::string& path) {
    Archive ar(Mode::Storing);
    ar.path_ = path;
    // tempPath_ is filled here; a non-empty tempPath_ is what tells finish() and the destructor
    // that a temporary file exists.
    ar.file_ = platform::createTemporaryFile(path, platform::NewFileAccess::Everyone, ar.tempPath_);
    if (ar.file_ == nullptr) {
        ar.error_ = ArchiveError::CannotOpen;
        return ar;
    }
    ar.fileBuffer_.resize(kFileBufferSize);
    std::setvbuf(ar.file_, ar.fileBuffer_.data(), _IOFBF, ar.fileBuffer_.size());
    return ar;
}

Archive Archive::storeMemory() { return Archive(Mode::Storing); }

// file_ and tempPath_ are cleared in the source, so its destructor neither closes the stream nor
// deletes the temporary file this archive now owns.
Archive::Archive(Archive&& other) noexcept
    : mode_(other.mode_),
      error_(other.error_),
      file_(std::exchange(other.file_, nullptr)),
      fileBuffer_(std::move(other.fileBuffer_)),
      path_(std::move(other.path_)),
      tempPath_(std::exchange(other.tempPath_, {})),
      input_(other.input_),
      memory_(std::move(other.memory_)),
      size_(other.size_),
      position_(other.position_) {}

Archive::~Archive() {
    closeFile();
    if (!tempPath_.empty()) platform::removeFile(tempPath_);  // never finished: drop the partial file
}

void Archive::closeFile() {
    if (file_ != nullptr) {
        // When storing, a failed fclose may mean buffered bytes were not written, so it is
        // recorded; when loading, it is ignored.
        if (std::fclose(file_) != 0 && isStoring()) fail(ArchiveError::Io);
        file_ = nullptr;
    }
}

void Archive::fail(ArchiveError error) {
    // Only the first error is kept, so later failures that follow from it do not replace the
    // cause.
    if (error_ == ArchiveError::None) error_ = error;
}

bool Archive::readRaw(void* out, size_t size) {
    if (!ok()) return false;
    // The size is checked before anything is copied, so a corrupt length fails as Truncated and
    // never reads past memory input.
    if (size > remaining()) {
        fail(ArchiveError::Truncated);
        return false;
    }
    if (size == 0) return true;
    if (input_ != nullptr) {
        std::memcpy(out, input_ + position_, size);
    } else if (std::fread(out, 1, size, file_) != size) {
        // A short fread counts as Io if the stream reports an error, and as Truncated otherwise.
        fail(std::ferror(file_) ? ArchiveError::Io : ArchiveError::Truncated);
        return false;
    }
    // position_ moves only on success, which keeps remaining() exact.
    position_ += size;
    return true;
}

void Archive::writeRaw(const void* data, size_t size) {
    if (!ok() || size == 0) return;
    // With no file, storing appends to memory_.
    if (file_ != nullptr) {
        if (std::fwrite(data, 1, size, file_) != size) fail(ArchiveError::Io);
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    memory_.insert(memory_.end(), bytes, bytes + size);
}

void Archive::u32(uint32_t& value) {
    uint8_t b[4];
    if (isStoring()) {
        for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(value >> (8 * i));
        writeRaw(b, 4);
    } else {
        // The bytes are little-endian: 01 02 03 04 reads as 0x04030201. A failed read yields 0.
        value = readRaw(b, 4) ? (uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24) : 0;
    }
}

void Archive::i32(int32_t& value) {
    // The value goes through the unsigned encoding: -1 is stored as FF FF FF FF and loads back as
    // -1.
    uint32_t raw = static_cast<uint32_t>(value);
    u32(raw);
    value = static_cast<int32_t>(raw);
}

namespace {
uint16_t le16(const uint8_t* b) { return static_cast<uint16_t>(b[0] | b[1] << 8); }
}  // namespace

void Archive::count(uint32_t& value) {
    uint8_t b[2];
    if (isStoring()) {
        // For example, 300 is stored as 2C 01, and 70000 as FF FF followed by 70 11 01 00. 0xFFFF
        // itself takes the long form, so it is never read as the marker alone.
        const uint16_t shortCount = value < kWideLength ? static_cast<uint16_t>(value) : kWideLength;
        b[0] = static_cast<uint8_t>(shortCount), b[1] = static_cast<uint8_t>(shortCount >> 8);
        writeRaw(b, 2);
        if (shortCount == kWideLength) u32(value);
        return;
    }
    value = readRaw(b, 2) ? le16(b) : 0;
    // If the two bytes cannot be read, value is 0 and nothing more is read.
    if (value == kWideLength) u32(value);
}

// Reads a length in the text scheme after its first byte has been seen to be
// 0xFF. utf16Mark tells whether the 16 bits were the UTF-16 mark instead.
uint32_t Archive::readLength(bool& utf16Mark) {
    uint8_t b[2];
    utf16Mark = false;
    if (!readRaw(b, 2)) return 0;
    const uint16_t shortLength = le16(b);
    utf16Mark = shortLength == kUtf16Mark;
    // The UTF-16 mark is returned here as a plain number; the caller decides by utf16Mark.
    if (shortLength != kWideLength) return shortLength;
    uint32_t length = 0;
    u32(length);
    return length;
}

void Archive::writeLength(uint32_t length) {
    // For example, 200 is the one byte C8; 300 is FF 2C 01; 70000 is FF FF FF followed by 70 11 01
    // 00.
    if (length < kLongLength) {
        const uint8_t b = static_cast<uint8_t>(length);
        writeRaw(&b, 1);
        return;
    }
    writeRaw(&kLongLength, 1);
    // Lengths of 0xFFFE and above take the 32-bit form, because 0xFFFE in 16 bits would be read as
    // the UTF-16 mark.
    uint32_t marker = length < kUtf16Mark ? length : kWideLength;
    const uint8_t b[2] = {static_cast<uint8_t>(marker), static_cast<uint8_t>(marker >> 8)};
    writeRaw(b, 2);
    if (marker == kWideLength) u32(length);
}

void Archive::text(std::string& value) {
    if (isStoring()) {
        // A size beyond 32 bits cannot be encoded, so storing fails as BadContent and writes
        // nothing.
        if (value.size() > UINT32_MAX) {
            fail(ArchiveError::BadContent);
            return;
        }
        writeLength(static_cast<uint32_t>(value.size()));
        writeRaw(value.data(), value.size());
        return;
    }
    value.clear();
    uint8_t first = 0;
    if (!readRaw(&first, 1)) return;
    uint32_t length = first;
    bool wide = false;
    if (first == kLongLength) {
        length = readLength(wide);
        // After the mark, the unit count follows in the same 1-, 3- or 7-byte scheme; a second
        // mark there is refused.
        if (wide) {
            uint8_t inner = 0;
            if (!readRaw(&inner, 1)) return;
            bool markAgain = false;
            length = inner == kLongLength ? readLength(markAgain) : inner;
            if (markAgain) fail(ArchiveError::BadContent);
        }
    }
    // UTF-16 lengths count 16-bit units, so the byte count doubles; the 64-bit product cannot
    // overflow.
    const uint64_t bytes = wide ? uint64_t(length) * 2 : length;
    if (!ok()) return;
    // This is checked before value.resize or the raw vector allocate anything, so a corrupt length
    // cannot cause a huge allocation.
    if (bytes > remaining()) {
        fail(ArchiveError::Truncated);
        return;
    }
    if (!wide) {
        value.resize(length);
        readRaw(value.data(), length);
        return;
    }
    std::vector<uint8_t> raw(bytes);
    if (!readRaw(raw.data(), raw.size())) return;
    std::u16string units(length, u'\0');
    for (uint32_t i = 0; i < length; ++i) units[i] = le16(&raw[2 * size_t(i)]);
    value = platform::utf16ToAnsi(units);
}

void Archive::block(uint8_t* data, size_t size) {
    if (isStoring()) {
        writeRaw(data, size);
    } else if (!readRaw(data, size)) {
        // A failed read zeroes the block, matching the zeros that other failed reads give.
        std::memset(data, 0, size);
    }
}

bool Archive::finish() {
    // A loading archive has nothing to finish and only reports its state.
    if (!isStoring()) return ok();
    if (file_ != nullptr && std::fflush(file_) != 0) fail(ArchiveError::Io);
    closeFile();
    // A memory archive has no temporary file, so there is nothing to move.
    if (tempPath_.empty()) return ok();
    if (ok() && !platform::replaceFile(tempPath_, path_)) fail(ArchiveError::Io);
    // Any failure, including the flush, the close or the replace, removes the temporary file.
    // Clearing tempPath_ afterwards keeps the destructor from removing it again.
    if (!ok()) platform::removeFile(tempPath_);
    tempPath_.clear();
    return ok();
}

}  // namespace qlm
