#include "platform/faults.h"

#include <array>

namespace platform::faults {
namespace {

Fault armed;
bool is_armed = false;
std::array<unsigned, static_cast<int>(Operation::kCount)> calls{};

}  // namespace

void Arm(const Fault& fault) {
  armed = fault;
  is_armed = true;
  calls.fill(0);
}

void Disarm() {
  is_armed = false;
  calls.fill(0);
}

int Take(Operation operation) {
  unsigned count = ++calls[static_cast<int>(operation)];
  if (!is_armed || operation != armed.operation || count != armed.occurrence) return 0;
  return armed.error == 0 ? -1 : armed.error;
}

unsigned Calls(Operation operation) {
  return calls[static_cast<int>(operation)];
}

}  // namespace platform::faults
