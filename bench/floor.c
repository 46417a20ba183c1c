/* The floor: the least that the work of a run needs, for the ratios of
 * bench/run.sh. Reads each INPUT's bytes alone (nothing is looked at), then
 * copies SOURCE to each DEST as a careful program saves a file (a new
 * temporary file beside it, the bytes written, fsync, close, rename over
 * DEST) and at the end syncs DEST's directory once.
 *
 *   floor [-r INPUT]... SOURCE DEST...
 *
 * SOURCE is read once, at most 1 MiB of it. All DESTs lie in one directory. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static unsigned char buffer[65536];
static unsigned char source_bytes[1 << 20];

static void Fail(const char* what, const char* name) {
  fprintf(stderr, "floor: %s %s: %s\n", what, name, strerror(errno));
  exit(1);
}

/* Reads the file through the buffer; returns how many bytes it holds, the
 * first ones kept in into (when into is not null). */
static size_t ReadAll(const char* name, unsigned char* into, size_t room) {
  int in = open(name, O_RDONLY | O_CLOEXEC);
  if (in < 0) Fail("cannot open", name);
  size_t total = 0;
  for (;;) {
    ssize_t got = read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Fail("cannot read", name);
    if (got == 0) break;
    if (into != NULL && total < room) {
      size_t keep = (size_t)got < room - total ? (size_t)got : room - total;
      memcpy(into + total, buffer, keep);
    }
    total += (size_t)got;
  }
  close(in);
  return total;
}

static void DirectoryOf(const char* name, char* into, size_t room) {
  const char* slash = strrchr(name, '/');
  if (slash == NULL) {
    snprintf(into, room, ".");
  } else {
    snprintf(into, room, "%.*s", (int)(slash - name + 1), name);
  }
}

int main(int argc, char** argv) {
  int at = 1;
  while (at + 1 < argc && strcmp(argv[at], "-r") == 0) {
    ReadAll(argv[at + 1], NULL, 0);
    at += 2;
  }
  if (argc - at < 2) {
    fprintf(stderr, "usage: floor [-r INPUT]... SOURCE DEST...\n");
    return 64;
  }
  size_t size = ReadAll(argv[at], source_bytes, sizeof source_bytes);
  if (size > sizeof source_bytes) size = sizeof source_bytes;
  char directory[4096];
  for (int i = at + 1; i < argc; ++i) {
    char temporary[4096 + 16];
    DirectoryOf(argv[i], directory, sizeof directory);
    snprintf(temporary, sizeof temporary, "%s/.floor.XXXXXX", directory);
    int out = mkstemp(temporary);
    if (out < 0) Fail("cannot create a temporary file for", argv[i]);
    size_t done = 0;
    while (done < size) {
      ssize_t put = write(out, source_bytes + done, size - done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) Fail("cannot write", temporary);
      done += (size_t)put;
    }
    if (fsync(out) != 0) Fail("cannot sync", temporary);
    if (close(out) != 0) Fail("cannot close", temporary);
    if (rename(temporary, argv[i]) != 0) Fail("cannot rename to", argv[i]);
  }
  DirectoryOf(argv[at + 1], directory, sizeof directory);
  int handle = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) Fail("cannot open", directory);
  if (fsync(handle) != 0) Fail("cannot sync", directory);
  close(handle);
  return 0;
}
