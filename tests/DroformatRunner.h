// Runs the droformat binary of this build for the command-line tests.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace droformat_test {

struct RunResult {
    int status = -1;
    std::string output; // standard output and standard error together
};

inline RunResult runDroformat(const std::string& args)
{
    RunResult r;
    const std::string cmd = std::string("'") + DROFORMAT_BIN + "' " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.output.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// A temporary folder of the test's own: its process's number keeps test runs of other builds on
// the same machine from writing the same files at once.
inline std::filesystem::path tempFolder(const std::string& folder)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / (folder + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

// Writes text to a file of that name in a temporary folder of the test's own.
inline std::filesystem::path writeTemp(const std::string& folder, const std::string& name, const std::string& text)
{
    const std::filesystem::path dir = tempFolder(folder);
    const std::filesystem::path p = dir / name;
    std::ofstream(p) << text;
    return p;
}

} // namespace droformat_test
