// Read-only maps of files whose bytes stay readable when another program
// shortens the file while it is mapped.
//
// A cut shows in one of two ways. A read of a mapped page that lies wholly
// past the file's new end would end the process with a bus error: each map
// made here is known to one SIGBUS handler, which puts zero-filled memory in
// place of the lost part of the map, marks the map as lost and lets the read
// go on. A read of the bytes cut from the page that now holds the file's end
// faults not at all: they read as zeros, and only the file's size tells. So
// the owner of a map asks for the size (checkWhole) where a pass over the
// file ends, before what it read is shown; checkMappedFiles, called where
// every event ends, does the same for every map. Either way the owner raises
// the file's own error. A bus error at any other address ends the process as
// before.
//
// Thread rule: maps are made, read, checked and freed on the program's
// thread only (the thread that makes the first map). The slots' owners and
// the errors they raise are used without locks. The index build's sort and
// gather threads work on keys copied out of the table on the program's
// thread and never read a map. Making, checking or freeing a map on another
// thread ends the process with a message: that is a fault of the program.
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
  // Maps `size` bytes of `fd` read-only from offset 0, populated at once when
  // asked. Shared and private maps alike see the file as it is written later:
  // a private page that is never written (none is here) is the page cache's
  // own. The map keeps a descriptor of its own of the file, for its size.
  // Returns false and leaves errno set when the system refuses the map or
  // the descriptor, and with errno EMFILE when the map cannot be guarded
  // (every slot of the bus error handler is taken): nothing is mapped then.
  bool map(int fd, std::size_t size, bool shared, bool populate, LostFileError onLoss);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  const char* data() const { return m_data; }
  std::size_t size() const { return m_size; }
  // The owner reads only the first `bytes` of the file (at most size()): a
  // file cut no shorter than that has lost nothing that is read.
  void setUsedLength(std::size_t bytes) { m_used = bytes < m_size ? bytes : m_size; }

  // True once a read reached a page of the file that is gone, or checkWhole
  // found the file short (the reads of the lost part gave zero bytes).
  // Cheap enough to ask after every read of a record.
  bool lost() const { return m_lost && m_lost->load(std::memory_order_acquire); }
  // Throws the map's RuntimeError when it is lost.
  void check() const {
    if (lost()) raiseLoss();
  }
  // Whether the map is not lost and the file still holds the used length;
  // a file found short marks the map lost. One system call: for the end of
  // a pass, not for each read. True for an empty MappedFile.
  bool whole() const;
  // Throws the map's RuntimeError unless whole().
  void checkWhole() const {
    if (!whole()) raiseLoss();
  }

 private:
  void unmap();
  [[noreturn]] void raiseLoss() const;
  const char* m_data = nullptr;
  std::size_t m_size = 0;
  std::size_t m_used = 0;
  int m_fd = -1;  // the map's own descriptor of the file
  int m_slot = -1;
  std::atomic<bool>* m_lost = nullptr;  // the flag the bus error handler sets
  LostFileError m_onLoss;
};

// Throws the RuntimeError of the first open map that is lost or whose file
// no longer holds its used length (one system call per map); does nothing
// when every file is whole.
void checkMappedFiles();

}  // namespace quorvat::platform
