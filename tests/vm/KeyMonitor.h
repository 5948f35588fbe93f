#pragma once

#include <string>

// Reads an input device beside everyone else (no grab) and keeps the key
// presses it sends, so a case can tell keys Brisko never posted from keys the
// desktop did not deliver.
class KeyMonitor {
public:
    explicit KeyMonitor(const std::string& devnode);
    ~KeyMonitor();
    KeyMonitor(const KeyMonitor&) = delete;
    KeyMonitor& operator=(const KeyMonitor&) = delete;

    // The presses since the last call, by evdev key code ("KEY_106*2").
    std::string takePresses();

private:
    int fd = -1;
};
