#pragma once

#include <QString>

#include <optional>

// The manual and the guide for AI assistants, found by the ends of their names
// in the Docs folder. Nothing is cached: every call looks again.
namespace Docs {

inline constexpr const char* manualSuffix = "Manual.html";
inline constexpr const char* guideSuffix = "AI Guide.md";

// share/brisko/Docs beside the installed program, or the source tree's
// resources/Docs for a program run from its build tree. Not checked for existence.
std::optional<QString> folder();

// The first entry of `folder`, sorted by code point after canonical composition,
// whose name ends with `suffix` (case-sensitive); hidden entries and folders
// count too. Nothing when there is no folder, it cannot be listed, or nothing ends so.
std::optional<QString> find(const QString& suffix, const std::optional<QString>& folder);

} // namespace Docs
