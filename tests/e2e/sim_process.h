// Starting the real taxi-sim binary from a test and reading what it wrote.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace e2e {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The JSON Lines of a trace, one record a line.
inline std::vector<nlohmann::json> ParseTrace(const std::string& text) {
  std::vector<nlohmann::json> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
  return out;
}

// An empty scratch folder of the running test, under the system's temporary folder; the slashes of parameterised
// test names become underscores.
inline fs::path FreshTestDir(const std::string& prefix) {
  std::string name =
      prefix + "-" + std::to_string(getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  for (char& c : name)
    if (c == '/') c = '_';
  const fs::path dir = fs::temp_directory_path() / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// A process started and not yet waited for; its standard output and error go to `out` and `err`.
struct Started {
  pid_t pid = -1;
  fs::path out, err;
};

// Starts taxi-sim with `args`, standard input from `input`. A failure to start is a test failure.
inline Started StartSim(const std::vector<std::string>& args, const fs::path& out, const fs::path& err,
                        const std::string& input = "/dev/null") {
  std::vector<std::string> argv{TAXI_SIM_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  Started started{-1, out, err};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, cargv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(rc, 0) << "cannot start " << argv[0];
  if (rc == 0) started.pid = pid;
  return started;
}

struct Finished {
  int exitCode = -1;  // 128 + the signal when a signal ended it
  std::string out, err;
};

inline Finished WaitSim(const Started& started) {
  Finished done;
  if (started.pid <= 0) return done;
  int status = 0;
  waitpid(started.pid, &status, 0);
  done.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  done.out = ReadFile(started.out);
  done.err = ReadFile(started.err);
  return done;
}

}  // namespace e2e
