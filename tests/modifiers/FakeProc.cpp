/*
 * Builds a throwaway folder of procfs-like files for one test and removes it with the object.
 * flatpakMarker() writes into the root folder that process() creates, so process() must come first
 * for the same name.
 */
#include "FakeProc.h"

#include <cstdlib>
#include <fstream>

FakeProc::FakeProc()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "brisko-proc-XXXXXX").string();
    // mkdtemp fills in the X's within pattern itself, which afterwards holds the real folder name.
    root = ::mkdtemp(pattern.data()) ? pattern : std::string();
}

FakeProc::~FakeProc()
{
    // With an error code remove_all reports failure without throwing, as a destructor must not.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

void FakeProc::process(const std::string& process, const std::string& uidMap, const std::string& nsPid)
{
    const std::filesystem::path folder = std::filesystem::path(root) / process;
    std::filesystem::create_directories(folder / "root");
    std::ofstream(folder / "uid_map") << uidMap;
    std::ofstream(folder / "status") << "Name:\tsomething\nUid:\t1000\t1000\t1000\t1000\nNSpid:\t" << nsPid
                                     << "\nNSsid:\t1\n";
}

void FakeProc::flatpakMarker(const std::string& process)
{
    std::ofstream(std::filesystem::path(root) / process / "root" / ".flatpak-info") << "[Application]\nname=x\n";
}
