// parmpatch-e: the patcher for firmware release 1.22e.
#include "driver/entry.h"
#include "profiles/release_122e.h"

int main(int argc, char** argv) {
  return driver::ProgramMain(argc, argv, profiles::kRelease122e);
}
