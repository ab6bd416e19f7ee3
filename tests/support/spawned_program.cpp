// posix_spawn with an environment of its own and a pidfd for the wait.
#include "spawned_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace pivora {

int spawnProgram(const std::string& program, const EnvironmentChanges& changes, const std::filesystem::path& output,
                 SpawnedProgram& started) {
    std::vector<std::string> variables;
    for (char** each = environ; *each; ++each) {
        const std::string variable(*each);
        if (!changes.contains(variable.substr(0, variable.find('=')))) variables.push_back(variable);
    }
    for (const auto& [name, value] : changes) {
        if (value) variables.push_back(name + "=" + *value);
    }
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return spawned;
    started.pid = pid;
    started.pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    return 0;
}

}  // namespace pivora
