// The least that a durable save costs: copies SOURCE to each DEST as a careful
// program saves a file, so that a DEST name always holds either its earlier
// content or the whole copy.
//
//   durable-copy SOURCE DEST...
//
// SOURCE is read once. For each DEST: a new temporary file beside it, the
// bytes written, fsync, close, rename over DEST. At the end, one fsync of the
// directory (all DESTs lie in one directory), which makes the renames durable.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what, const std::string& name) {
  std::fprintf(stderr, "durable-copy: %s %s: %s\n", what, name.c_str(), std::strerror(errno));
  std::exit(1);
}

std::string DirectoryOf(const std::string& name) {
  std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? "." : name.substr(0, slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: durable-copy SOURCE DEST...\n");
    return 64;
  }
  std::vector<unsigned char> bytes;
  {
    int source = open(argv[1], O_RDONLY | O_CLOEXEC);
    if (source < 0) Fail("cannot open", argv[1]);
    unsigned char buffer[65536];
    for (;;) {
      ssize_t got = read(source, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) Fail("cannot read", argv[1]);
      if (got == 0) break;
      bytes.insert(bytes.end(), buffer, buffer + got);
    }
    close(source);
  }
  for (int i = 2; i < argc; ++i) {
    std::string target = argv[i];
    std::string temporary = DirectoryOf(target) + ".durable-copy.XXXXXX";
    int out = mkstemp(temporary.data());
    if (out < 0) Fail("cannot create a temporary file for", target);
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t put = write(out, bytes.data() + done, bytes.size() - done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) Fail("cannot write", temporary);
      done += static_cast<std::size_t>(put);
    }
    if (fsync(out) != 0) Fail("cannot sync", temporary);
    if (close(out) != 0) Fail("cannot close", temporary);
    if (rename(temporary.c_str(), target.c_str()) != 0) Fail("cannot rename to", target);
  }
  std::string directory = DirectoryOf(argv[2]);
  int handle = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) Fail("cannot open", directory);
  if (fsync(handle) != 0) Fail("cannot sync", directory);
  close(handle);
  return 0;
}
