// Any bytes as a file of Intel HEX (the first byte chooses the size of the
// pieces it is read in): see fuzz/records_property.h.
#include <cstddef>
#include <cstdint>

#include "fuzz/records_property.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::CheckRecords(image::RecordFormat::kIntelHex, data, size);
  return 0;
}
