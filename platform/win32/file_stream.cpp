// The file stream over a Windows file handle.
#include "ui/file_stream.h"

#include <windows.h>

#include <cstdint>

#include "text.h"
#include "ui/exception.h"

namespace ui {

namespace {

HANDLE AsHandle(long long stored) {
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(stored));
}

// WriteFile takes at most a DWORD per call; only writes larger than that are split.
constexpr std::size_t kLargestWrite = 0x40000000;

}  // namespace

FileStream::FileStream(const std::string& name) : name_(name), handle_(0) {
    const HANDLE file = CreateFileW(win32::Widen(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                    nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw Exception("Cannot create file " + name_);
    handle_ = static_cast<long long>(reinterpret_cast<std::intptr_t>(file));
    open_ = true;
}

FileStream::~FileStream() {
    if (open_) CloseHandle(AsHandle(handle_));
}

std::size_t FileStream::Write(const void* buffer, std::size_t count) {
    if (!open_) throw Exception("Cannot write file " + name_);
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const std::size_t part = count - done < kLargestWrite ? count - done : kLargestWrite;
        DWORD written = 0;
        // A full disk may take part of a write and report success: short counts fail too.
        if (!WriteFile(AsHandle(handle_), bytes + done, static_cast<DWORD>(part), &written,
                       nullptr) ||
            written != part)
            throw Exception("Cannot write file " + name_);
        done += written;
    }
    return done;
}

void FileStream::Close() {
    if (!open_) return;
    open_ = false;
    if (!CloseHandle(AsHandle(handle_))) throw Exception("Cannot write file " + name_);
}

}  // namespace ui
