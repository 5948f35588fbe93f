#pragma once

#include <filesystem>
#include <string>

// A folder laid out as procfs shows a process and its reader: uid_map, and
// status with its NSpid line, for "self" and for a peer's PID.
class FakeProc {
public:
    FakeProc();
    ~FakeProc();
    FakeProc(const FakeProc&) = delete;
    FakeProc& operator=(const FakeProc&) = delete;

    const std::string& path() const { return root; }
    // PROCESS is "self" or a PID.
    void process(const std::string& process, const std::string& uidMap, const std::string& nsPid);
    void flatpakMarker(const std::string& process);

private:
    std::string root;
};
