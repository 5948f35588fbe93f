#include "selftest/SelfTest.h"

#include <iostream>
#include <string_view>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string_view> arguments(argv, argv + argc);
    if (const auto status = SelfTest::runIfRequested(arguments, std::cout))
        return *status;

    std::cerr << "brisko: the tray application is not built yet; only --selftest-tracker runs\n";
    return 1;
}
