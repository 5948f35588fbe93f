// The kernel tests' runner: googletest's, with result lines that name the
// platform whose kernel ran them.

#include "VerdictListener.h"

#include <iostream>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new VerdictListener(std::cout));
    return RUN_ALL_TESTS();
}
