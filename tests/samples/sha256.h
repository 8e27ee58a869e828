#pragma once
// SHA-256, so that a test can pin a stored file without trusting the code that builds it.

#include <cstddef>
#include <string>

namespace qjtest {

// Lower-case hex digest of `length` bytes.
std::string Sha256Hex(const unsigned char* data, std::size_t length);

}  // namespace qjtest
