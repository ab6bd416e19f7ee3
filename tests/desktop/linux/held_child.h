// A child process that lives until its pipe is closed, for the tests of pidfd users.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

namespace pivora {

struct HeldChild {
    pid_t pid = -1;
    int release = -1;

    static HeldChild spawn() {
        int fds[2];
        if (pipe(fds) != 0) return {};
        const pid_t pid = fork();
        if (pid == 0) {
            // Only its own pipe: an inherited write end of another child's would keep that
            // one alive once the test closes it.
            const int own = fds[0];
            for (int fd = 3; fd < 1024; ++fd) {
                if (fd != own) close(fd);
            }
            char c;
            (void)!read(own, &c, 1);
            _exit(0);
        }
        close(fds[0]);
        return {pid, fds[1]};
    }
    // Lets it exit and waits for that, leaving it unreaped: its pid stays taken.
    void exitUnreaped() {
        close(release);
        siginfo_t info{};
        waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT);
    }
    void end() {
        close(release);
        waitpid(pid, nullptr, 0);
    }
};

}  // namespace pivora
