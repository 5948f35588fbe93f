#pragma once

#include <chrono>
#include <thread>

// Waits until `condition` holds, for at most `limit`; whether it came to hold.
template <class Condition>
bool eventually(std::chrono::milliseconds limit, Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
