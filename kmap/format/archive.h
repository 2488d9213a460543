// The engine's binary archive: one object that either stores (writes) or loads
// (reads) the primitive encodings of compiled keymap and summary files, so that
// each file format is described once by a serialise function used both ways.
//
// Encodings: little-endian u32; text = length (1 byte below 255; 0xFF then 16
// bits up to 65533; 0xFF, 0xFFFF then 32 bits) followed by that many ANSI bytes;
// count = 16 bits below 0xFFFF, else 0xFFFF then 32 bits. A reader also takes
// UTF-16 text, marked by 0xFF 0xFFFE before the length.
//
// Loading never trusts the data: every length and count is checked against
// what is left of the input before anything is allocated, and the first failure
// stops all further reading (later reads yield zeros and empty texts).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace qlm {

enum class ArchiveError {
    None,
    CannotOpen,      // the file could not be opened or created
    Truncated,       // the input ended before a value did, or a length ran past it
    Io,              // a read or write failed
    BadContent,      // a value that no writer produces (checked by the serialise function)
    VersionTooOld,   // a format version this reader does not take
};

class Archive {
public:
    enum class Mode { Storing, Loading };

    // Loading from a file, through a 4096-byte buffer.
    static Archive loadFile(const std::string& path);
    // Loading from bytes in memory (kept by reference: they must outlive the archive).
    static Archive loadMemory(const uint8_t* data, size_t size);
    // Storing into a file, through a 4096-byte buffer. The file is created
    // under a temporary name and replaces path only in finish(), so a failed
    // write never leaves a partial file where a good one stood.
    static Archive storeFile(const std::string& path);
    // Storing into memory; see bytes().
    static Archive storeMemory();

    Archive(Archive&& other) noexcept;
    Archive& operator=(Archive&&) = delete;
    Archive(const Archive&) = delete;
    ~Archive();

    bool isStoring() const { return mode_ == Mode::Storing; }
    bool ok() const { return error_ == ArchiveError::None; }
    ArchiveError error() const { return error_; }
    void fail(ArchiveError error);

    void u32(uint32_t& value);
    void i32(int32_t& value);
    void text(std::string& value);
    void count(uint32_t& value);
    // A fixed-size block of raw bytes (a stored record).
    void block(uint8_t* data, size_t size);

    // Bytes not yet read (loading).
    uint64_t remaining() const { return size_ - position_; }

    // Storing into a file: flushes, closes and moves the file into place.
    // Returns false (and removes the temporary file) after any failure.
    bool finish();
    // Storing into memory: what was written.
    const std::vector<uint8_t>& bytes() const { return memory_; }

private:
    explicit Archive(Mode mode) : mode_(mode) {}
    bool readRaw(void* out, size_t size);
    void writeRaw(const void* data, size_t size);
    uint32_t readLength(bool& utf16Mark);
    void writeLength(uint32_t length);
    void closeFile();

    Mode mode_;
    ArchiveError error_ = ArchiveError::None;
    std::FILE* file_ = nullptr;
    std::vector<char> fileBuffer_;
    std::string path_;      // final path when storing a file
    std::string tempPath_;  // where the file is written until finish()
    const uint8_t* input_ = nullptr;
    std::vector<uint8_t> memory_;
    uint64_t size_ = 0;
    uint64_t position_ = 0;
};

}  // namespace qlm
