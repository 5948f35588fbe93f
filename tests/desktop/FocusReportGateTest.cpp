#include "CaseName.h"

#include "platform/linux/compositor/FocusReportGate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace {

const CompositorWindow resolve{.appId = "resolve", .instance = "resolve", .pid = 4242};
const CompositorWindow terminal{.appId = "org.brisko.TestWindow", .instance = "org.brisko.TestWindow", .pid = 77};

// What happens to the gate, in order, and what its listener heard.
struct Report {
    std::optional<CompositorWindow> window;
};
struct Live {
    bool live;
};
struct Pointer {
    std::uint32_t process;
};
struct Modifiers {
    bool held;
};
using Event = std::variant<Report, Live, Pointer, Modifiers>;

std::string heard(const Event& event)
{
    if (const auto* live = std::get_if<Live>(&event))
        return live->live ? "live" : "not live";
    if (const auto* pointer = std::get_if<Pointer>(&event))
        return "pointer " + std::to_string(pointer->process);
    if (const auto* modifiers = std::get_if<Modifiers>(&event))
        return modifiers->held ? "modifiers held" : "no modifiers held";
    const auto& window = std::get<Report>(event).window;
    return window ? "focus " + window->appId : "focus none";
}

struct GateCase {
    const char* name;
    std::vector<Event> events;
    std::vector<std::string> expected;
};

const GateCase cases[] = {
    {"the report made before going live follows the going live",
     {Report{resolve}, Live{true}},
     {"live", "focus resolve"}},
    {"only the latest of those reports follows",
     {Report{resolve}, Report{std::nullopt}, Report{terminal}, Live{true}},
     {"live", "focus org.brisko.TestWindow"}},
    {"a report of no window is held back too", {Report{std::nullopt}, Live{true}}, {"live", "focus none"}},
    {"while live each report passes at once",
     {Live{true}, Report{resolve}, Report{std::nullopt}},
     {"live", "focus resolve", "focus none"}},
    {"going live without a report held back says only that", {Live{true}}, {"live"}},
    {"nothing passes after going down",
     {Live{true}, Live{false}, Report{resolve}},
     {"live", "not live"}},
    {"a compositor gone before going live said nothing about the next",
     {Report{resolve}, Live{false}, Live{true}},
     {"live"}},
    {"nor did one gone after going live",
     {Live{true}, Live{false}, Report{resolve}, Live{false}, Live{true}},
     {"live", "not live", "live"}},
    {"the same state twice is told once", {Live{false}, Live{true}, Live{true}}, {"live"}},
    {"the pointer's process told before going live follows the focus",
     {Pointer{4242}, Report{resolve}, Live{true}},
     {"live", "focus resolve", "pointer 4242"}},
    {"only the latest of those follows", {Pointer{4242}, Pointer{0}, Live{true}}, {"live", "pointer 0"}},
    {"while live the pointer's process passes at once",
     {Live{true}, Pointer{77}, Pointer{0}},
     {"live", "pointer 77", "pointer 0"}},
    {"after going down it does not", {Live{true}, Live{false}, Pointer{77}}, {"live", "not live"}},
    {"a compositor gone before going live said nothing of the pointer either",
     {Pointer{77}, Live{false}, Live{true}},
     {"live"}},
    {"the modifiers told before going live follow the pointer",
     {Modifiers{true}, Pointer{4242}, Report{resolve}, Live{true}},
     {"live", "focus resolve", "pointer 4242", "modifiers held"}},
    {"only the latest word on them follows", {Modifiers{true}, Modifiers{false}, Live{true}},
     {"live", "no modifiers held"}},
    {"while live each word on them passes at once",
     {Live{true}, Modifiers{true}, Modifiers{false}},
     {"live", "modifiers held", "no modifiers held"}},
    {"after going down no word on them passes", {Live{true}, Live{false}, Modifiers{true}}, {"live", "not live"}},
    {"a compositor gone before going live said nothing of the modifiers either",
     {Modifiers{true}, Live{false}, Live{true}},
     {"live"}},
};

// gtest names a failing case by this rather than by its bytes.
void PrintTo(const GateCase& gateCase, std::ostream* out)
{
    *out << gateCase.name;
}

class FocusReportGateTest : public testing::TestWithParam<GateCase> {};

TEST_P(FocusReportGateTest, PassesReportsOnlyWhileLive)
{
    std::vector<std::string> told;
    FocusReportGate gate;
    gate.setListener({
        .focused = [&told](const std::optional<CompositorWindow>& window) { told.push_back(heard(Report{window})); },
        .liveChanged = [&told](bool live) { told.push_back(heard(Live{live})); },
        .pointerOver = [&told](std::uint32_t process) { told.push_back(heard(Pointer{process})); },
        .modifiersHeld = [&told](bool held) { told.push_back(heard(Modifiers{held})); },
    });
    for (const Event& event : GetParam().events) {
        if (const auto* live = std::get_if<Live>(&event))
            gate.setLive(live->live);
        else if (const auto* pointer = std::get_if<Pointer>(&event))
            gate.reportPointer(pointer->process);
        else if (const auto* modifiers = std::get_if<Modifiers>(&event))
            gate.reportModifiers(modifiers->held);
        else
            gate.report(std::get<Report>(event).window);
    }
    EXPECT_EQ(told, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FocusReportGateTest, testing::ValuesIn(cases), caseName<GateCase>);

} // namespace
