#pragma once
// The lobby tools as processes of their own for the tests: started with their arguments, standard
// error to a log, the first line of standard output read within ten seconds, stopped at the end.

#include "Platform/OnlineSettings.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

class ChildProcess
{
public:
    // program is a tool's name in the tree's bin folder; environment, NAME=VALUE words added to ours.
    ChildProcess(const std::string& program, std::vector<std::string> arguments, const std::string& log,
                 std::vector<std::string> environment = {})
    {
        int out[2];
        int in[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        const std::string path = std::string(VellmoorBinaryDir()) + "/bin/" + program;
        arguments.insert(arguments.begin(), path);
        std::vector<char*> argv;
        for (std::string& word : arguments)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        // Ours first: the first of two equal names is the one read.
        std::vector<char*> envp;
        for (std::string& word : environment)
            envp.push_back(word.data());
        for (char** word = environ; *word != nullptr; ++word)
            envp.push_back(*word);
        envp.push_back(nullptr);
        if (::posix_spawn(&m_pid, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(in[0]);
        m_out = out[0];
        m_in = in[1];
        ReadLine();
    }
    ~ChildProcess()
    {
        Stop(SIGTERM);
        ::close(m_out);
        ::close(m_in);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void Stop(int signal)
    {
        if (m_pid > 0)
        {
            ::kill(m_pid, signal);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            m_pid = -1;
        }
    }
    void Signal(int signal)
    {
        if (m_pid > 0)
            ::kill(m_pid, signal);
    }
    void Write(const std::string& line)
    {
        [[maybe_unused]] const ssize_t written = ::write(m_in, line.data(), line.size());
    }
    // The next line of standard output without its end, or false when none came within the time
    // or the output closed.
    bool NextLine(std::string& line, std::chrono::seconds within)
    {
        line.clear();
        const auto deadline = std::chrono::steady_clock::now() + within;
        while (m_pid > 0 && std::chrono::steady_clock::now() < deadline)
        {
            pollfd fd = {m_out, POLLIN, 0};
            if (::poll(&fd, 1, 100) > 0)
            {
                char c = 0;
                if (::read(m_out, &c, 1) != 1)
                    return false;
                if (c == '\n')
                    return true;
                line += c;
            }
        }
        return false;
    }
    // The status it ended with, waiting for its end; -1 when it did not end normally.
    int Wait()
    {
        int status = 0;
        if (m_pid <= 0 || ::waitpid(m_pid, &status, 0) != m_pid)
            return -1;
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The words of the first line.
    std::vector<std::string> words;
    std::string firstLine;

private:
    void ReadLine()
    {
        std::string line;
        NextLine(line, std::chrono::seconds(10));
        firstLine = line;
        std::istringstream text(line);
        std::string word;
        while (text >> word)
            words.push_back(word);
    }

    pid_t m_pid = -1;
    int m_out = -1;
    int m_in = -1;
};

// vellmoor-lobbyd on 127.0.0.1, a port the system picks and the data folder given.
class ServiceProcess : public ChildProcess
{
public:
    ServiceProcess(const std::string& dataFolder, const std::string& log, std::vector<std::string> more = {},
                   std::vector<std::string> environment = {})
        : ChildProcess("vellmoor-lobbyd", Arguments(dataFolder, std::move(more)), log, std::move(environment))
    {
        std::string host;
        ready = words.size() == 3 && words[0] == "ready" && ParseLobbyAddress(words[1], host, port) &&
                ParseLobbyKey(words[2], key);
        keyText = ready ? words[2] : std::string();
    }
    bool ready = false;
    uint16_t port = 0;
    TicketPublicKey key = {};
    std::string keyText;

private:
    static std::vector<std::string> Arguments(const std::string& dataFolder, std::vector<std::string> more)
    {
        std::vector<std::string> arguments = {"--listen", "127.0.0.1:0", "--data", dataFolder};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }
};

// vellmoor-faultproxy from 127.0.0.1 to the port given; cuts and stalls on command.
class ProxyProcess : public ChildProcess
{
public:
    ProxyProcess(uint16_t target, const std::string& log)
        : ChildProcess("vellmoor-faultproxy", {"--listen", "127.0.0.1:0", "--to", "127.0.0.1:" + std::to_string(target)},
                       log)
    {
        std::string host;
        ready = words.size() == 2 && words[0] == "ready" && ParseLobbyAddress(words[1], host, port);
    }
    bool ready = false;
    uint16_t port = 0;
};
