#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

// A table case's `name` as a gtest parameter name, which takes only letters,
// digits and underscores.
template <typename Case>
std::string caseName(const testing::TestParamInfo<Case>& param)
{
    std::string name = param.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}
