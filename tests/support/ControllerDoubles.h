#pragma once

#include "controller/FrontApplicationSource.h"
#include "controller/InputAccess.h"

#include <vector>

// Stand-ins for the platform under the controller. Main thread only.
class FakeFrontApplications : public FrontApplicationSource {
public:
    std::optional<RunningApplication> front;

    std::optional<RunningApplication> frontmostApplication() override { return front; }
    void observeActivations(Observer observer) override { observers.push_back(std::move(observer)); }

    void activate(const std::optional<RunningApplication>& app)
    {
        front = app;
        for (const Observer& observer : observers)
            observer(app);
    }

private:
    std::vector<Observer> observers;
};

class FakeInputAccess : public InputAccess {
public:
    bool trusted = false;
    int requests = 0;
    int settingsOpened = 0;

    bool isTrusted() override { return trusted; }
    void requestAccess() override { ++requests; }
    void openAccessSettings() override { ++settingsOpened; }
};
