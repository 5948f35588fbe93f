#pragma once

#include "platform/linux/modifierservice/ModifierServer.h"

#include <memory>
#include <string>
#include <thread>

// The service's own loop on a socket of the test's, on a thread of its own,
// answering what the test says: brisko-modifiers without its keyboards and
// seats. Stopping it closes every connection it holds, as the service's
// leaving does.
class StandInService {
public:
    StandInService(std::string path, ModifierServer::Answer answer);
    ~StandInService();
    StandInService(const StandInService&) = delete;
    StandInService& operator=(const StandInService&) = delete;

    void stop();

private:
    std::string path;
    int listening = -1;
    std::unique_ptr<ModifierServer> server;
    std::thread loop;
};

// A socket path of its own in a fresh folder, which goes with it.
class SocketFolder {
public:
    SocketFolder();
    ~SocketFolder();
    SocketFolder(const SocketFolder&) = delete;
    SocketFolder& operator=(const SocketFolder&) = delete;

    std::string socket() const { return folder + "/modifiers.socket"; }

private:
    std::string folder;
};

// A client's connection to PATH (blocking), or -1.
int connectTo(const std::string& path);
