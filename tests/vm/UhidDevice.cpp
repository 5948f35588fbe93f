/*
 * Makes a HID device through the kernel's uhid interface and answers for it as its firmware would.
 * The constructor starts a thread that serves the kernel's requests and only then writes the
 * create event, while send writes input reports to the same handle from the caller's thread. The
 * answering thread waits on that handle and on an eventfd, through which the destructor ends it.
 * Settings the host makes are shared between the two threads under a mutex, and node finds the
 * resulting event node through sysfs.
 */
#include "UhidDevice.h"

#include "Eventually.h"

#include <linux/uhid.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// A file that cannot be opened gives an empty string: getline then leaves the line as it was. The
// newline that ends a sysfs attribute is dropped, so the result compares directly with a plain
// name.
std::string firstLine(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// Into a field of `size` bytes, which the kernel reads up to its first zero.
void copyText(std::uint8_t* field, std::size_t size, const std::string& text)
{
    // The last byte is left alone and stays the zero of the value-initialised event, so a 64-byte
    // field keeps the first 63 characters of a longer text.
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// EIO, as the kernel reads it from a reply: the request reached no one.
constexpr std::uint16_t notAnswered = EIO;

} // namespace

UhidDevice::UhidDevice(Description description)
    : description_(std::move(description))
{
    // The copy into rd_data below has no bound of its own. Checked before anything is opened, so
    // this throw leaves nothing to release.
    if (description_.reportDescriptor.size() > HID_MAX_DESCRIPTOR_SIZE)
        throw std::runtime_error(description_.name + ": report descriptor too long");
    fd = ::open("/dev/uhid", O_RDWR | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("/dev/uhid: " + std::string(std::strerror(errno)));
    // The counter starts at zero, so the eventfd is not readable until the destructor writes to
    // it.
    wake = ::eventfd(0, EFD_CLOEXEC);
    // The driver's probe asks for reports while the device is being made:
    // someone must be listening before it exists.
    answering = std::thread([this] { answerRequests(); });

    uhid_event create{};
    create.type = UHID_CREATE2;
    copyText(create.u.create2.name, sizeof create.u.create2.name, description_.name);
    copyText(create.u.create2.phys, sizeof create.u.create2.phys, description_.phys);
    copyText(create.u.create2.uniq, sizeof create.u.create2.uniq, description_.uniq);
    create.u.create2.rd_size = static_cast<std::uint16_t>(description_.reportDescriptor.size());
    create.u.create2.bus = description_.bus;
    create.u.create2.vendor = description_.vendor;
    create.u.create2.product = description_.product;
    create.u.create2.version = description_.version;
    std::copy(description_.reportDescriptor.begin(), description_.reportDescriptor.end(), create.u.create2.rd_data);
    if (!write(&create, sizeof create))
        throw std::runtime_error(description_.name + ": uhid refused the device: " + std::strerror(errno));
}

UhidDevice::~UhidDevice()
{
    // Closing the handle destroys the device as well, should the kernel have
    // let go of it already.
    uhid_event destroy{};
    destroy.type = UHID_DESTROY;
    write(&destroy, sizeof destroy);
    // An eventfd takes an eight-byte integer. Nobody reads it back, so it stays readable and the
    // thread sees it even if it was busy with a request at this moment.
    const std::uint64_t one = 1;
    (void)!::write(wake, &one, sizeof one);
    // The thread uses both descriptors until it returns, so they may be closed only after the
    // join.
    answering.join();
    ::close(wake);
    ::close(fd);
}

bool UhidDevice::write(const void* event, std::size_t size)
{
    // uhid takes an event whole or not at all.
    return ::write(fd, event, size) == static_cast<ssize_t>(size);
}

// Reports failure by its result because the answering thread calls it too, where an escaping
// exception would end the whole program; send turns it into one for its own caller.
bool UhidDevice::input(const Report& report)
{
    uhid_event input{};
    input.type = UHID_INPUT2;
    input.u.input2.size = static_cast<std::uint16_t>(report.size());
    std::copy(report.begin(), report.end(), input.u.input2.data);
    return write(&input, sizeof input);
}

void UhidDevice::send(const Report& report)
{
    if (!input(report))
        throw std::runtime_error(description_.name + ": uhid refused a report: " + std::strerror(errno));
}

// A request the kernel makes while it lets go of the device (hid-multitouch
// sets the pad's modes back) may find the device gone by the time the answer
// comes: the answer then goes nowhere.
void UhidDevice::answerRequests()
{
    pollfd watched[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    // Waits without a timeout. A signal that interrupts the wait is no reason to stop, but another
    // poll error ends the thread.
    while (::poll(watched, 2, -1) >= 0 || errno == EINTR) {
        // Looked at before the request handle, so requests still queued at destruction go
        // unanswered and cannot delay the join.
        if (watched[1].revents != 0)
            return;
        if ((watched[0].revents & POLLIN) == 0)
            continue;
        uhid_event request{};
        if (::read(fd, &request, sizeof request) <= 0)
            continue;
        // Collected here and sent after the switch, so that the reply to a SET_REPORT goes out
        // before the input reports it causes.
        std::vector<Report> answers;
        switch (request.type) {
        case UHID_GET_REPORT: {
            uhid_event reply{};
            reply.type = UHID_GET_REPORT_REPLY;
            // The kernel matches a reply to its waiting request by this id.
            reply.u.get_report_reply.id = request.u.get_report.id;
            const auto found = description_.featureReports.find(request.u.get_report.rnum);
            // Both the type and the number must match: an input report numbered 5 is refused even
            // when featureReports has an entry 5.
            if (request.u.get_report.rtype == UHID_FEATURE_REPORT && found != description_.featureReports.end()) {
                reply.u.get_report_reply.size = static_cast<std::uint16_t>(found->second.size());
                std::copy(found->second.begin(), found->second.end(), reply.u.get_report_reply.data);
            } else {
                reply.u.get_report_reply.err = notAnswered;
            }
            write(&reply, sizeof reply);
            break;
        }
        case UHID_SET_REPORT: {
            const std::span<const std::uint8_t> data(request.u.set_report.data, request.u.set_report.size);
            if (request.u.set_report.rtype == UHID_FEATURE_REPORT) {
                // featuresSet reads the map from another thread. A second report with the same
                // number replaces the first.
                const std::lock_guard hold(settingsLock);
                settings[request.u.set_report.rnum].assign(data.begin(), data.end());
            } else if (request.u.set_report.rtype == UHID_OUTPUT_REPORT && description_.onOutput) {
                // The callback runs on this thread, so whatever it shares with the test needs its
                // own protection.
                answers = description_.onOutput(data);
            }
            // The error field stays zero, so the host is told of success whichever branch above
            // ran, or none.
            uhid_event reply{};
            reply.type = UHID_SET_REPORT_REPLY;
            reply.u.set_report_reply.id = request.u.set_report.id;
            write(&reply, sizeof reply);
            break;
        }
        // Unlike SET_REPORT, this event expects no reply, only the input reports that may follow.
        case UHID_OUTPUT:
            if (description_.onOutput)
                answers = description_.onOutput(
                    std::span<const std::uint8_t>(request.u.output.data, request.u.output.size));
            break;
        default:
            break;
        }
        for (const Report& answer : answers)
            input(answer);
    }
}

std::string UhidDevice::node(const std::string& suffix) const
{
    std::string found;
    eventually(std::chrono::seconds(60), [&] {
        std::error_code error;
        // With the error code given, a folder that cannot be opened yields no entries instead of
        // an exception, and the next try looks again.
        for (const auto& entry : std::filesystem::directory_iterator("/sys/class/input", error)) {
            const std::string event = entry.path().filename();
            const std::filesystem::path device = entry.path() / "device";
            if (!event.starts_with("event") || firstLine(device / "phys") != description_.phys)
                continue;
            // The resolved path shows which subsystem made the device, so another one that carries
            // the same phys is passed over. A path that cannot be resolved comes back empty and is
            // skipped as well.
            if (std::filesystem::canonical(device, error).string().find("/uhid/") == std::string::npos)
                continue;
            // An empty suffix matches any name; " Touchpad" picks "Pad Touchpad" and leaves "Pad
            // Mouse".
            if (firstLine(device / "name").ends_with(suffix)) {
                found = "/dev/input/" + event;
                // Sysfs can list the node before it appears under /dev; false here makes the wait
                // go on.
                return std::filesystem::exists(found);
            }
        }
        return false;
    });
    return found;
}

std::map<std::uint8_t, UhidDevice::Report> UhidDevice::featuresSet() const
{
    // The copy is made before the lock is released, so the caller's map no longer changes with the
    // host's requests.
    const std::lock_guard hold(settingsLock);
    return settings;
}
