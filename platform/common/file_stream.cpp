// FileStream's members that are the same on every platform: the refusal and failure messages and
// when the backend's native part is opened, written, discarded and committed.
#include "platform/ui/file_stream.h"

#include "platform/ui/exception.h"

namespace ui {

FileStream::FileStream(const std::string& name) : name_(name), native_(OpenNative(name)) {
    if (!native_) throw Exception("Cannot create file " + name_);
}

FileStream::~FileStream() {
    if (native_) CommitNative(*native_);
}

std::size_t FileStream::Write(const void* buffer, std::size_t count) {
    if (!native_ || !WriteNative(*native_, static_cast<const unsigned char*>(buffer), count)) {
        if (native_) DiscardNative(*native_);
        native_.reset();
        throw Exception("Cannot write file " + name_);
    }
    return count;
}

void FileStream::Close() {
    if (!native_) return;
    const NativePtr native = std::move(native_);
    if (!CommitNative(*native)) throw Exception("Cannot write file " + name_);
}

}  // namespace ui
