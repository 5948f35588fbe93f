#pragma once

#include <string>
#include <vector>

// Runs a program to completion with the given standard input and collects what
// it printed, so tests can check the real binaries' output and exit status.
struct ProgramRun {
    int exitStatus = -1; // -1 when the program did not exit normally
    std::string out;
    std::string err;
};

ProgramRun runProgram(const std::string& path, const std::vector<std::string>& arguments, const std::string& input = {});
