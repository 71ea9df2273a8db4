#pragma once
// One round of a kill test: a child process does its work and reports each
// step it has made durable through a pipe; the parent waits for a few
// reports, lets the child run on for a while, kills it with SIGKILL and
// collects the reports that made it out. The test then checks what the child
// left on disk against the last report.
//
//   auto round = testing_support::KillDuring<std::int32_t>(
//       [&](auto report) { for (;;) { ...; report(value); } }, rng() % 3, rng() % 400000);
//   ASSERT_TRUE(round.killed) << "writer failed with status " << round.status;

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "tests/support/LogCapture.h"

namespace testing_support {

template <class Report>
struct KillRound {
  std::vector<Report> reports;  // every report of the child, in order
  size_t waited = 0;            // how many of them came before the strike
  bool killed = false;          // it died of the kill, not of its own failure
  int status = -1;              // waitpid's status (-1: no child was started)
};

/// Forks; the child runs `work` with a function that reports one value (the
/// child exits with status 3 if the pipe refuses it; `work` exits on its own
/// failures). The parent reads up to `waitFor` reports, spins `spin` steps,
/// and kills the child.
template <class Report>
KillRound<Report> KillDuring(const std::function<void(const std::function<void(const Report&)>&)>& work,
                             int waitFor, unsigned spin) {
  KillRound<Report> round;
  int fds[2];
  if (::pipe(fds) != 0) return round;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return round;
  }
  if (pid == 0) {
    ::close(fds[0]);
    LogCapture quiet;  // the child's lines are nobody's to read
    const int out = fds[1];
    work([out](const Report& r) {
      if (::write(out, &r, sizeof r) != sizeof r) ::_exit(3);
    });
    ::_exit(0);
  }
  ::close(fds[1]);
  for (Report r; round.waited < static_cast<size_t>(waitFor) && ::read(fds[0], &r, sizeof r) == sizeof r;) {
    round.reports.push_back(r);
    ++round.waited;
  }
  for (volatile unsigned left = spin; left > 0;) left = left - 1;
  ::kill(pid, SIGKILL);
  if (::waitpid(pid, &round.status, 0) == pid) round.killed = WIFSIGNALED(round.status);
  for (Report r; ::read(fds[0], &r, sizeof r) == sizeof r;) round.reports.push_back(r);
  ::close(fds[0]);
  return round;
}

}  // namespace testing_support
