// Starting a program of ours from a test (taxi-sim, taxi) and waiting for it: the one place the end-to-end harnesses
// spawn processes, so each signals and waits only for the child it started.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace test_process {

// Where a child's standard streams go. A stream's path is opened for it; `stdoutFd`, when set, is handed to it as its
// standard output instead (the write end of a pipe, say).
struct Streams {
  std::string in = "/dev/null";
  std::string out = "/dev/null";
  std::string err = "/dev/null";
  std::optional<int> stdoutFd;
};

// The environment of this process without the entries named in `dropNames`, and with each entry of `extra`
// ("NAME=VALUE") in place of an inherited one of that name.
inline std::vector<std::string> Environment(const std::vector<std::string>& dropNames = {},
                                            const std::vector<std::string>& extra = {}) {
  auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=') + 1); };
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool skip = false;
    for (const std::string& name : dropNames) skip = skip || nameOf(entry) == name + "=";
    for (const std::string& added : extra) skip = skip || nameOf(entry) == nameOf(added);
    if (!skip) env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// Starts `argv` (argv[0] is the program's path) with `streams`, in `env` or this process's environment. Returns the
// child's id, or -1 with `error` set when it could not be started.
inline pid_t Start(const std::vector<std::string>& argv, const Streams& streams,
                   const std::optional<std::vector<std::string>>& env, std::string* error) {
  std::vector<std::string> args = argv;
  std::vector<char*> cargv;
  for (auto& a : args) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  std::vector<std::string> envCopy = env.value_or(std::vector<std::string>{});
  std::vector<char*> cenv;
  for (auto& e : envCopy) cenv.push_back(e.data());
  cenv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, streams.in.c_str(), O_RDONLY, 0);
  if (streams.stdoutFd)
    posix_spawn_file_actions_adddup2(&actions, *streams.stdoutFd, 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, streams.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, streams.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, args.at(0).c_str(), &actions, nullptr, cargv.data(), env ? cenv.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    if (error) *error = "cannot start " + args.at(0) + ": " + std::strerror(rc);
    return -1;
  }
  return pid;
}

// Waits for the child `pid`; its exit code, 128 + the signal when a signal ended it, -1 when there is no such child.
inline int Wait(pid_t pid) {
  if (pid <= 0) return -1;
  int status = 0;
  pid_t got = -1;
  do got = ::waitpid(pid, &status, 0);
  while (got < 0 && errno == EINTR);
  if (got != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace test_process
