// parmpatch-i: the patcher for firmware release 1.22i.
#include "driver/entry.h"
#include "profiles/release_122i.h"

int main(int argc, char** argv) {
  return driver::ProgramMain(argc, argv, profiles::kRelease122i);
}
