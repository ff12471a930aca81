#pragma once
// Runs programs as child processes for benchmarks that measure a whole program, or
// each measurement in a fresh process: a child's exit status, what it wrote to
// standard output and its peak resident memory (the kernel's maximum RSS of that one
// child, from wait4).
//
// A forked child starts as a copy of its parent and the kernel counts that copy's
// resident pages in the child's peak, exec or not. So the children are started by
// a small spawner process, forked at the start of main before the benchmark grows:
// the peak a child reports is its own.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace benchsupport {

struct ChildResult {
    int exitCode = -1;   // -1: did not start or ended by a signal
    std::string output;  // standard output
    long maxRssKb = 0;
    // The child's processor time (user and system): on a loaded machine the wall
    // time also holds the waits for a core, this does not.
    double cpuSeconds = 0;
};

namespace detail {

inline bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

inline bool ReadAll(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

inline bool WriteString(int fd, const std::string& s) {
    const uint64_t n = s.size();
    return WriteAll(fd, &n, sizeof n) && WriteAll(fd, s.data(), s.size());
}

inline bool ReadString(int fd, std::string& s) {
    uint64_t n = 0;
    if (!ReadAll(fd, &n, sizeof n)) return false;
    s.resize(n);
    return ReadAll(fd, s.data(), n);
}

// Runs one program (argv[0] is the program) with the given environment and waits.
inline ChildResult Run(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    ChildResult result;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return result;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return result;
    }
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    close(pipeFds[1]);
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0) result.output.append(buffer, size_t(n));
        else if (n == 0 || errno != EINTR) break;
    }
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    result.maxRssKb = usage.ru_maxrss;
    result.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

}  // namespace detail

// The spawner: started once, early; RunChild hands it each program to run.
class Spawner {
public:
    static Spawner& Instance() {
        static Spawner spawner;
        return spawner;
    }

    // Forks the spawner (call at the start of main, while the process is small).
    void Start() {
        if (m_pid > 0) return;
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            close(toChild[1]);
            close(fromChild[0]);
            Serve(toChild[0], fromChild[1]);
            _exit(0);
        }
        close(toChild[0]);
        close(fromChild[1]);
        fcntl(toChild[1], F_SETFD, FD_CLOEXEC);
        fcntl(fromChild[0], F_SETFD, FD_CLOEXEC);
        m_to = toChild[1];
        m_from = fromChild[0];
    }

    ChildResult Run(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
        if (m_pid <= 0) return detail::Run(argv, env);
        ChildResult result;
        uint64_t count = argv.size();
        detail::WriteAll(m_to, &count, sizeof count);
        for (const std::string& a : argv) detail::WriteString(m_to, a);
        count = env.size();
        detail::WriteAll(m_to, &count, sizeof count);
        for (const std::string& e : env) detail::WriteString(m_to, e);
        int64_t code = -1, rss = 0;
        double cpu = 0;
        if (!detail::ReadAll(m_from, &code, sizeof code) || !detail::ReadAll(m_from, &rss, sizeof rss) ||
            !detail::ReadAll(m_from, &cpu, sizeof cpu) || !detail::ReadString(m_from, result.output))
            return result;
        result.exitCode = int(code);
        result.maxRssKb = long(rss);
        result.cpuSeconds = cpu;
        return result;
    }

    ~Spawner() {
        if (m_pid <= 0) return;
        close(m_to);
        close(m_from);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }

private:
    Spawner() = default;

    static void Serve(int in, int out) {
        for (;;) {
            uint64_t count = 0;
            if (!detail::ReadAll(in, &count, sizeof count)) return;
            std::vector<std::string> argv(count);
            for (std::string& a : argv)
                if (!detail::ReadString(in, a)) return;
            if (!detail::ReadAll(in, &count, sizeof count)) return;
            std::vector<std::string> env(count);
            for (std::string& e : env)
                if (!detail::ReadString(in, e)) return;
            const ChildResult r = detail::Run(argv, env);
            const int64_t code = r.exitCode, rss = r.maxRssKb;
            if (!detail::WriteAll(out, &code, sizeof code) || !detail::WriteAll(out, &rss, sizeof rss) ||
                !detail::WriteAll(out, &r.cpuSeconds, sizeof r.cpuSeconds) || !detail::WriteString(out, r.output))
                return;
        }
    }

    pid_t m_pid = -1;
    int m_to = -1;
    int m_from = -1;
};

// Runs `program` with `args` (argv[1] on) and the environment of this process with
// `extraEnv` ("NAME=value") added, each replacing a variable of the same name; standard
// error goes where this process's goes.
inline ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                            const std::vector<std::string>& extraEnv = {}) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        for (const std::string& extra : extraEnv) replaced = replaced || nameOf(extra) == nameOf(entry);
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    return Spawner::Instance().Run(argv, env);
}

}  // namespace benchsupport
