// The maps live in a fixed table that the SIGBUS handler reads without
// locks: a slot is in use while its start address is not 0. The handler
// only compares addresses, maps anonymous memory and sets a flag, all of
// which is safe inside a signal handler.
#include "platform/mapped_file.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>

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
  const int flags = (shared ? MAP_SHARED : MAP_PRIVATE) | (populate ? MAP_POPULATE : 0);
  void* p = ::mmap(nullptr, size, PROT_READ, flags, fd, 0);
  if (p == MAP_FAILED) return false;
  m_data = static_cast<const char*>(p);
  m_size = size;
  m_onLoss = std::move(onLoss);
  const std::size_t length = (size + g_pageSize - 1) & ~(g_pageSize - 1);
  std::lock_guard<std::mutex> lock(g_slotsMutex);
  for (int i = 0; i < kSlots; ++i) {
    Slot& s = g_slots[i];
    if (s.begin.load(std::memory_order_relaxed) != 0) continue;
    s.lost.store(false, std::memory_order_relaxed);
    s.length.store(length, std::memory_order_relaxed);
    s.owner = this;
    s.begin.store(reinterpret_cast<std::uintptr_t>(p), std::memory_order_release);
    m_slot = i;
    m_lost = &s.lost;
    break;
  }
  // With every slot taken the map works all the same, unguarded.
  return true;
}

MappedFile::~MappedFile() { unmap(); }

void MappedFile::unmap() {
  if (m_slot >= 0) {
    std::lock_guard<std::mutex> lock(g_slotsMutex);
    Slot& s = g_slots[m_slot];
    s.begin.store(0, std::memory_order_release);
    s.owner = nullptr;
    s.lost.store(false, std::memory_order_relaxed);
    m_slot = -1;
    m_lost = nullptr;
  }
  if (m_data) ::munmap(const_cast<char*>(m_data), m_size);
  m_data = nullptr;
  m_size = 0;
}

void MappedFile::raiseLoss() const {
  throw RuntimeError(m_onLoss.subsystem, m_onLoss.code, m_onLoss.description, m_onLoss.name);
}

void checkMappedFiles() {
  for (const Slot& s : g_slots)
    if (s.begin.load(std::memory_order_acquire) != 0 && s.lost.load(std::memory_order_acquire) && s.owner)
      s.owner->check();
}

}  // namespace quorvat::platform
