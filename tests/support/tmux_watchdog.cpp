// Runs a tmux server for a test and ends it, with everything it ran, when
// the test ends: also when the test is killed (SIGKILL at ctest's time
// limit) and cannot clean up itself.
//   tmux-watchdog SOCKET_PATH
// Standard input is a pipe whose other end only the test holds: its end of
// file means that the test is gone or done. The server runs in the
// foreground (tmux -D) as this process's child, and this process is a
// subreaper, so that every process the server starts stays below it, also
// one that leaves its parent (nohup, setsid, a shell's background job).
// Then every process below this one is killed, and the socket removed.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

namespace {

// The parent of each process, from /proc/PID/stat.
std::map<pid_t, pid_t> Parents() {
  std::map<pid_t, pid_t> parents;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return parents;
  while (dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    std::string path = std::string("/proc/") + entry->d_name + "/stat";
    std::FILE* stat = std::fopen(path.c_str(), "r");
    if (stat == nullptr) continue;
    char text[1024];
    std::size_t length = std::fread(text, 1, sizeof text - 1, stat);
    std::fclose(stat);
    text[length] = '\0';
    // "PID (NAME) STATE PPID ...": the name may hold blanks and parentheses.
    std::string line(text);
    std::size_t name_end = line.rfind(')');
    if (name_end == std::string::npos) continue;
    char state = 0;
    long parent = 0;
    if (std::sscanf(line.c_str() + name_end + 1, " %c %ld", &state, &parent) == 2) {
      parents[static_cast<pid_t>(pid)] = static_cast<pid_t>(parent);
    }
  }
  ::closedir(proc);
  return parents;
}

// Kills every process below this one; false when there is none.
bool KillDescendants() {
  std::map<pid_t, pid_t> parents = Parents();
  std::set<pid_t> below{::getpid()};
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [pid, parent] : parents) {
      if (below.count(parent) != 0 && below.insert(pid).second) grew = true;
    }
  }
  below.erase(::getpid());
  for (pid_t pid : below) ::kill(pid, SIGKILL);
  return !below.empty();
}

void ReapEnded(int) {
  int saved = errno;
  while (::waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  errno = saved;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tmux-watchdog SOCKET_PATH\n");
    return 64;
  }
  const char* socket_path = argv[1];
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
    std::perror("tmux-watchdog: PR_SET_CHILD_SUBREAPER");
    return 71;
  }
  // Ended by the test's end alone: a Ctrl-C at the terminal that runs the
  // tests ends the test, and with it this process's wait.
  for (int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) ::signal(signal_number, SIG_IGN);
  pid_t server = ::fork();
  if (server < 0) {
    std::perror("tmux-watchdog: fork");
    return 71;
  }
  if (server == 0) {
    for (int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) ::signal(signal_number, SIG_DFL);
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    if (null > STDERR_FILENO) ::close(null);
    ::execlp("tmux", "tmux", "-S", socket_path, "-f", "/dev/null", "-D",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The processes that end meanwhile are reaped at once, as init would.
  struct sigaction reaping {};
  reaping.sa_handler = ReapEnded;
  reaping.sa_flags = SA_RESTART | SA_NOCLDSTOP;
  ::sigaction(SIGCHLD, &reaping, nullptr);
  char byte;
  for (;;) {
    ssize_t got = ::read(STDIN_FILENO, &byte, 1);
    if (got == 0 || (got < 0 && errno != EINTR)) break;
  }
  ::signal(SIGCHLD, SIG_DFL);
  // Killed, then reaped: those left without a parent come to this process,
  // and are killed in the next round.
  for (;;) {
    KillDescendants();
    pid_t ended = ::waitpid(-1, nullptr, 0);
    if (ended < 0 && errno == ECHILD) break;
  }
  // The socket, and the directory made for it, if that is empty now.
  ::unlink(socket_path);
  std::string directory(socket_path);
  directory.resize(directory.rfind('/') == std::string::npos ? 0 : directory.rfind('/'));
  if (!directory.empty()) ::rmdir(directory.c_str());
  return 0;
}
