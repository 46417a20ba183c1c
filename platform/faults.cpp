/*
 * Counts the calls of each operation and picks out the one armed call that is to fail, fall short
 * or be held. Arm and Disarm both restart the counts.
 */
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

// Counts even with nothing armed. The occurrence must match exactly: with 2 armed, the first call
// gets 0, the second the fault, the third 0 again.
int Take(Operation operation) {
  unsigned count = ++calls[static_cast<int>(operation)];
  if (!is_armed || operation != armed.operation || count != armed.occurrence) return 0;
  if (armed.hold != nullptr) return kHold;
  return armed.error == 0 ? kShort : armed.error;
}

int InjectedError(Operation operation, int short_error) {
  int injected = Take(operation);
  if (injected == kHold) return 0;
  return injected < 0 ? short_error : injected;
}

void Hold() {
  if (is_armed && armed.hold != nullptr) armed.hold();
}

unsigned Calls(Operation operation) {
  return calls[static_cast<int>(operation)];
}

}  // namespace platform::faults
