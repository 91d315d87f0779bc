// Read-only maps of files whose bytes stay readable when another program
// shortens the file while it is mapped.
//
// A read of a mapped page that lies past the file's new end would end the
// process with a bus error. Each map made here is known to one SIGBUS
// handler: on such a fault it puts zero-filled memory in place of the lost
// part of the map, marks the map as lost and lets the read go on. The owner
// of the map then raises the file's own error (see check) at its next look,
// and checkMappedFiles, called where every event ends, raises it at the
// latest there. A bus error at any other address ends the process as before.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

namespace quorvat::platform {

// The error to raise for a map whose file was shortened under it, as the
// parts of a RuntimeError (subsystem, code, description, file name).
struct LostFileError {
  std::string subsystem;
  int code = 0;
  std::string description;
  std::string name;
};

class MappedFile {
 public:
  MappedFile() = default;
  // Maps `size` bytes of `fd` read-only from offset 0; shared maps see the
  // file as it is written, private ones (populated at once when asked) do
  // not. Returns false and leaves errno set when the system refuses the map.
  bool map(int fd, std::size_t size, bool shared, bool populate, LostFileError onLoss);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  const char* data() const { return m_data; }
  std::size_t size() const { return m_size; }

  // True once a read reached a part of the file that is no longer there
  // (that read, and every later one of the lost part, gave zero bytes).
  // Cheap enough to ask after every read of a record.
  bool lost() const { return m_lost && m_lost->load(std::memory_order_acquire); }
  // Throws the map's RuntimeError when it is lost.
  void check() const {
    if (lost()) raiseLoss();
  }

 private:
  void unmap();
  [[noreturn]] void raiseLoss() const;
  const char* m_data = nullptr;
  std::size_t m_size = 0;
  int m_slot = -1;
  const std::atomic<bool>* m_lost = nullptr;  // the flag the bus error handler sets
  LostFileError m_onLoss;
};

// Throws the RuntimeError of the first lost map that is still open; does
// nothing when no map is lost.
void checkMappedFiles();

}  // namespace quorvat::platform
