// The maps live in a fixed table that the SIGBUS handler reads without
// locks: a slot is in use while its start address is not 0. The handler
// only compares addresses, maps anonymous memory and sets a flag, all of
// which is safe inside a signal handler.
#include "platform/mapped_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/runtime_error.h"

namespace quorvat::platform {
namespace {

constexpr int kSlots = 256;

struct Slot {
  std::atomic<std::uintptr_t> begin{0};
  std::atomic<std::size_t> length{0};  // whole pages
  std::atomic<bool> lost{false};
  const MappedFile* owner = nullptr;   // read on the program's thread only
};

Slot g_slots[kSlots];
std::mutex g_slotsMutex;  // taking and freeing slots; never in the handler
std::uintptr_t g_pageSize = 4096;
struct sigaction g_previous;
std::atomic<std::thread::id> g_programThread{};  // the thread of the first map; none before it

// The thread rule of mapped_file.h.
void requireProgramThread(const char* what) {
  if (std::this_thread::get_id() == g_programThread.load(std::memory_order_acquire)) return;
  std::fprintf(stderr, "quorvat: %s on a thread other than the program's, which alone uses file maps\n", what);
  std::abort();
}

void onBusError(int signal, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  if (info && info->si_code > 0) {  // raised by a fault, not sent by a process
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Slot& s : g_slots) {
      const std::uintptr_t begin = s.begin.load(std::memory_order_acquire);
      if (begin == 0 || address < begin) continue;
      const std::size_t length = s.length.load(std::memory_order_relaxed);
      if (address - begin >= length) continue;
      // Zero pages from the faulting page to the end of the map: the lost
      // part of the file, and all that can be lost after it.
      const std::uintptr_t from = address & ~(g_pageSize - 1);
      void* p = ::mmap(reinterpret_cast<void*>(from), begin + length - from, PROT_READ,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
      if (p == MAP_FAILED) break;
      s.lost.store(true, std::memory_order_release);
      errno = savedErrno;
      return;  // the read runs again and finds zeros
    }
  }
  // Not one of our maps: the bus error ends the process as it would have
  // without this handler.
  if ((g_previous.sa_flags & SA_SIGINFO) && g_previous.sa_sigaction) {
    g_previous.sa_sigaction(signal, info, context);
    errno = savedErrno;
    return;
  }
  if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
    g_previous.sa_handler(signal);
    errno = savedErrno;
    return;
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(SIGBUS, &fallback, nullptr);
  if (!info || info->si_code <= 0) ::raise(SIGBUS);
  errno = savedErrno;
}

void installHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_programThread.store(std::this_thread::get_id(), std::memory_order_release);
    g_pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &g_previous);
  });
}

}  // namespace

bool MappedFile::map(int fd, std::size_t size, bool shared, bool populate, LostFileError onLoss) {
  unmap();
  installHandler();
  requireProgramThread("a file map made");
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return false;
  const int flags = (shared ? MAP_SHARED : MAP_PRIVATE) | (populate ? MAP_POPULATE : 0);
  void* p = ::mmap(nullptr, size, PROT_READ, flags, fd, 0);
  if (p == MAP_FAILED) {
    const int e = errno;
    ::close(own);
    errno = e;
    return false;
  }
  const std::size_t length = (size + g_pageSize - 1) & ~(g_pageSize - 1);
  std::lock_guard<std::mutex> lock(g_slotsMutex);
  for (int i = 0; i < kSlots; ++i) {
    Slot& s = g_slots[i];
    if (s.begin.load(std::memory_order_relaxed) != 0) continue;
    s.lost.store(false, std::memory_order_relaxed);
    s.length.store(length, std::memory_order_relaxed);
    s.owner = this;
    s.begin.store(reinterpret_cast<std::uintptr_t>(p), std::memory_order_release);
    m_data = static_cast<const char*>(p);
    m_size = size;
    m_used = size;
    m_fd = own;
    m_onLoss = std::move(onLoss);
    m_slot = i;
    m_lost = &s.lost;
    return true;
  }
  // A map the handler does not know would end the process at the first read
  // past a new end: none is made.
  ::munmap(p, size);
  ::close(own);
  errno = EMFILE;
  return false;
}

MappedFile::~MappedFile() { unmap(); }

void MappedFile::unmap() {
  if (!m_data) return;
  requireProgramThread("a file map freed");
  if (m_slot >= 0) {
    std::lock_guard<std::mutex> lock(g_slotsMutex);
    Slot& s = g_slots[m_slot];
    s.begin.store(0, std::memory_order_release);
    s.owner = nullptr;
    s.lost.store(false, std::memory_order_relaxed);
    m_slot = -1;
    m_lost = nullptr;
  }
  ::munmap(const_cast<char*>(m_data), m_size);
  ::close(m_fd);
  m_fd = -1;
  m_data = nullptr;
  m_size = 0;
  m_used = 0;
}

bool MappedFile::whole() const {
  if (!m_data) return true;
  requireProgramThread("a file map checked");
  if (lost()) return false;
  struct stat st;
  if (::fstat(m_fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) >= m_used) return true;
  // The file ends before the bytes the owner reads: those cut from the page
  // that is still there read as zeros without a fault, those of pages gone
  // would fault. (A file whose size cannot be had is no better.)
  m_lost->store(true, std::memory_order_release);
  return false;
}

void MappedFile::raiseLoss() const {
  throw RuntimeError(m_onLoss.subsystem, m_onLoss.code, m_onLoss.description, m_onLoss.name);
}

void checkMappedFiles() {
  if (g_programThread.load(std::memory_order_acquire) == std::thread::id()) return;  // no map was ever made
  requireProgramThread("the file maps checked");
  for (const Slot& s : g_slots)
    if (s.begin.load(std::memory_order_acquire) != 0 && s.owner) s.owner->checkWhole();
}

}  // namespace quorvat::platform
