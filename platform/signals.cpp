#include "platform/signals.h"

#include <signal.h>

namespace platform::signals {
namespace {

volatile sig_atomic_t pending = 0;

extern "C" void NoteSignal(int signal_number) {
  if (pending == 0) pending = signal_number;
}

}  // namespace

void Install() {
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a waiting key read returns at once
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

int Pending() {
  return pending;
}
void Clear() {
  pending = 0;
}
void Raise(int signal_number) {
  NoteSignal(signal_number);
}

}  // namespace platform::signals

namespace platform::signals {
namespace {

volatile sig_atomic_t resized = 0;

extern "C" void NoteResize(int) {
  resized = 1;
}

}  // namespace

void WatchResize() {
  struct sigaction action {};
  action.sa_handler = NoteResize;
  sigemptyset(&action.sa_mask);
  // Reads and writes go on; ppoll is never restarted, so the key wait wakes.
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, nullptr);
}

bool ResizePending() {
  return resized != 0;
}

bool TakeResize() {
  if (resized == 0) return false;
  resized = 0;
  return true;
}

}  // namespace platform::signals
