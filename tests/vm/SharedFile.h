#pragma once

#include <cstdint>
#include <string>

// Files that the guest's programs write into the VM's shared folder (/vm-out,
// over 9p) while a driver reads them. On sid's kernel (7.2) a read that meets
// the writer at the file's end can fail with ENODATA, which an ifstream turns
// into an exception out of its buffer: such a read gives what came before,
// and the next look the rest.
namespace SharedFile {

// The file's bytes from `offset` on, as far as they could be read; empty
// when the file cannot be opened.
std::string read(const std::string& path, std::uintmax_t offset = 0);

} // namespace SharedFile
