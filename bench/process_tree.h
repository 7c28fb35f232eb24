// SPDX-License-Identifier: MIT
#pragma once

// A process and every process below it, as /proc shows them: for summing
// the memory of a program that runs helper processes (the web engine's),
// and for ending all of them.

#include <dirent.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace yarro::bench {

// The parent of `pid` (field 4 of /proc/PID/stat), 0 when it is gone.
inline pid_t ParentOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  // The command name is in parentheses and may hold spaces: read from the
  // last ')', after which come the state and the parent.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos || close + 4 >= text.size()) return 0;
  return static_cast<pid_t>(std::strtol(text.c_str() + close + 4, nullptr, 10));
}

// `root` and its descendants, parents before their children.
inline std::vector<pid_t> ProcessTree(pid_t root) {
  std::multimap<pid_t, pid_t> children;
  if (DIR* proc = ::opendir("/proc")) {
    while (const dirent* entry = ::readdir(proc)) {
      char* end = nullptr;
      const long pid = std::strtol(entry->d_name, &end, 10);
      if (pid <= 0 || *end != '\0') continue;
      children.emplace(ParentOf(static_cast<pid_t>(pid)), static_cast<pid_t>(pid));
    }
    ::closedir(proc);
  }
  std::vector<pid_t> tree{root};
  for (std::size_t next = 0; next < tree.size(); ++next) {
    const auto [first, last] = children.equal_range(tree[next]);
    for (auto child = first; child != last; ++child) tree.push_back(child->second);
  }
  return tree;
}

// The proportional set size of one process in kB ("Pss:" of
// /proc/PID/smaps_rollup): its private pages plus its share of every page it
// shares, so that summing over processes counts each page once. 0 when the
// process is gone.
inline long ProportionalSetKb(pid_t pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  while (std::getline(rollup, line)) {
    if (line.rfind("Pss:", 0) == 0) return std::strtol(line.c_str() + 4, nullptr, 10);
  }
  return 0;
}

inline long TreeProportionalSetKb(pid_t root) {
  long total = 0;
  for (pid_t pid : ProcessTree(root)) total += ProportionalSetKb(pid);
  return total;
}

// Ends `root` (a child of this process) and every process below it, each
// by its id, and reaps them. The caller is a child subreaper
// (PR_SET_CHILD_SUBREAPER), so the helpers orphaned by their parent's end
// come to it and are reaped here too, instead of lingering as zombies.
inline void EndProcessTree(pid_t root) {
  std::vector<pid_t> ended;
  // Again until nothing is left: a helper may have been starting another
  // while the tree was read.
  for (int round = 0; round < 10; ++round) {
    bool found = false;
    for (pid_t pid : ProcessTree(root)) {
      if (std::find(ended.begin(), ended.end(), pid) != ended.end()) continue;
      ::kill(pid, SIGKILL);
      ended.push_back(pid);
      found = true;
    }
    if (!found) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Reaped when they are ours (the root, and every orphan that came to this
  // process); the rest are reaped by their own parents as those end. Done
  // when none of them exists any more, zombies included.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    bool left = false;
    for (pid_t pid : ended) {
      ::waitpid(pid, nullptr, WNOHANG);
      if (::kill(pid, 0) == 0) left = true;
    }
    if (!left || std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace yarro::bench
