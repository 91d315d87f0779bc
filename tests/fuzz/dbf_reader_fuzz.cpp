// Opens a table from the fuzzer's bytes and reads every field of every
// record. A damaged table must give a RuntimeError, never a crash or a read
// outside the file.
//
// The bytes go to a file in memory, opened by its /proc name: nothing is
// written to the temporary folder, and nothing stays behind however the run
// ends.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/dbf_field.h"
#include "engine/dbf_table.h"
#include "platform/runtime_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const int fd = [] {
    const int f = ::memfd_create("quorvat-dbf-fuzz.dbf", MFD_CLOEXEC);
    if (f < 0) {
      std::perror("memfd_create");
      std::abort();
    }
    return f;
  }();
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (::ftruncate(fd, 0) != 0) return 0;
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) return 0;
    done += static_cast<std::size_t>(n);
  }
  try {
    bool locked = false;
    auto table = quorvat::engine::DbfTable::open(path, "fuzz.dbf", true, true, &locked);
    if (!table) return 0;
    const auto& fields = table->header().fields;
    double sum = 0;
    for (std::uint32_t r = 0; r <= table->recordCount() + 1; ++r) {
      sum += table->deleted(r);
      for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string_view raw = table->field(r, static_cast<int>(i));
        const quorvat::engine::Value v = quorvat::engine::decodeField(fields[i], raw);
        sum += static_cast<double>(v.index()) + quorvat::engine::fieldNumber(fields[i], raw);
      }
    }
    (void)sum;
  } catch (const quorvat::RuntimeError&) {
  }
  return 0;
}
