/*
 * Forks a child that becomes the Python server, with its standard output sent into a pipe, and
 * blocks the constructor until the first line gives the port. From then on port() and url() answer
 * from that stored number. The object owns the child process and cannot be copied, so one
 * destructor ends it.
 */
#pragma once

// The local asset server (tools/assetserver/asset_server.py) run by a test on a loopback port:
// started with its switches, its port read from its first line, stopped (killed) at the end.

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace bramble::test_support {

class AssetServer {
public:
    AssetServer(const std::filesystem::path& folder, std::vector<std::string> switches = {}) {
        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
        std::vector<std::string> args = {"python3", BRAMBLE_ASSET_SERVER, folder.string(), "--lifetime", "300"};
        args.insert(args.end(), switches.begin(), switches.end());
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            // These pointers lead into args, and execvp needs the closing null.
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execvp("python3", argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // With the parent's write end closed, a child that dies early gives end of file here, not
        // an endless wait.
        FILE* in = ::fdopen(out[0], "r");
        char line[128] = {};
        if (!in || !std::fgets(line, sizeof line, in) || std::sscanf(line, "listening on %d", &port_) != 1) {
            if (in) std::fclose(in);
            // A throwing constructor runs no destructor, so the child is ended here.
            Stop();
            throw std::runtime_error("the asset server did not start");
        }
        std::fclose(in);
    }
    ~AssetServer() { Stop(); }
    AssetServer(const AssetServer&) = delete;
    AssetServer& operator=(const AssetServer&) = delete;

    int port() const { return port_; }
    std::string url(const char* scheme = "http", const char* host = "127.0.0.1") const {
        return std::string(scheme) + "://" + host + ":" + std::to_string(port_);
    }
    void Stop() {
        // pid_ is -1 after the first call, so a repeated call does nothing; kill with -1 would
        // signal every process it may.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace bramble::test_support
