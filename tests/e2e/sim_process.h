// Starting the real taxi-sim binary from a test and reading what it wrote.
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"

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
  std::string error;
  const pid_t pid = test_process::Start(argv, {input, out.string(), err.string(), std::nullopt}, std::nullopt, &error);
  EXPECT_GT(pid, 0) << error;
  return Started{pid, out, err};
}

struct Finished {
  int exitCode = -1;  // 128 + the signal when a signal ended it
  std::string out, err;
};

inline Finished WaitSim(const Started& started) {
  Finished done;
  if (started.pid <= 0) return done;
  done.exitCode = test_process::Wait(started.pid);
  done.out = ReadFile(started.out);
  done.err = ReadFile(started.err);
  return done;
}

}  // namespace e2e
