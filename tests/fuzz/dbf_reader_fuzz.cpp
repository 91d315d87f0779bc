// Opens a table from the fuzzer's bytes and reads every field of every
// record. A damaged table must give a RuntimeError, never a crash or a read
// outside the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/dbf_field.h"
#include "engine/dbf_table.h"
#include "platform/runtime_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/quorvat-dbf-fuzz-" + std::to_string(::getpid()) + ".dbf";
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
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
