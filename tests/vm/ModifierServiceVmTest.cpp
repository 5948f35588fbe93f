// brisko-modifiers on a real kernel, started as systemd starts it (on the
// first connection to its socket, systemd-socket-activate standing in for
// systemd) and as the user of its own that its unit gives it, with only the
// input group: the four modifiers of two real keyboards' descriptions, each
// key alone and both keyboards together, Caps Lock never, a keyboard plugged
// in while it runs; the askers it must refuse: another user, a user or PID
// namespace of its own, no active session at the seat, a user switch on a
// connection it answered before; and Brisko's own client against it. The
// seat's state is logind's files, written by hand, as the VM has no logind.
// Run inside the VM by modifiers-session.sh:
//   modifier_service_vm_tests SERVICE_PROGRAM
// and, by itself in another user or namespace:
//   modifier_service_vm_tests --ask SOCKET     prints "answer N" or "closed"

#include "Eventually.h"
#include "GuestDevices.h"
#include "GuestShell.h"
#include "PairedHardware.h"
#include "Verdicts.h"

#include "platform/linux/modifiers/ModifierReply.h"
#include "platform/linux/modifiers/ModifierServiceClient.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <algorithm>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using GuestShell::output;
using GuestShell::run;

namespace {

const std::string socketPath = ModifierReply::socketPath;
constexpr uid_t serviceUid = 61000;
constexpr uid_t otherUser = 65534;

int connected()
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// One question on FD: the answer, or none when the service closed it.
std::optional<std::uint8_t> ask(int fd)
{
    const std::uint8_t question = ModifierReply::question;
    if (::send(fd, &question, 1, MSG_NOSIGNAL) != 1)
        return std::nullopt;
    std::uint8_t reply = 0;
    if (::recv(fd, &reply, 1, 0) != 1)
        return std::nullopt;
    return reply;
}

std::optional<std::uint8_t> askOnce()
{
    const int fd = connected();
    if (fd < 0)
        return std::nullopt;
    const auto reply = ask(fd);
    ::close(fd);
    return reply;
}

std::string describe(std::optional<std::uint8_t> reply)
{
    return reply ? "answer " + std::to_string(*reply) : "closed";
}

// What an asker as another user gets, asked in a child that drops to it.
std::optional<std::uint8_t> askAs(uid_t uid)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)
            ::_exit(1);
        const auto reply = askOnce();
        const std::uint8_t result[2] = {static_cast<std::uint8_t>(reply ? 1 : 0), reply.value_or(0)};
        ::_exit(::write(pipeFds[1], result, 2) == 2 ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::uint8_t result[2] = {0, 0};
    const bool got = ::read(pipeFds[0], result, 2) == 2;
    ::close(pipeFds[0]);
    ::waitpid(child, nullptr, 0);
    if (!got || !result[0])
        return std::nullopt;
    return result[1];
}

// logind's record of seat0: its active session and that session's user.
void seatActive(std::optional<uid_t> uid)
{
    std::filesystem::create_directories("/run/systemd/seats");
    std::ofstream seat("/run/systemd/seats/seat0.tmp");
    seat << "IS_SEAT0=1\nCAN_MULTI_SESSION=1\nCAN_TTY=1\nCAN_GRAPHICAL=1\n";
    if (uid)
        seat << "ACTIVE=c1\nACTIVE_UID=" << *uid << "\nSESSIONS=c1\nUIDS=" << *uid << "\n";
    seat.close();
    std::filesystem::rename("/run/systemd/seats/seat0.tmp", "/run/systemd/seats/seat0");
}

// The service as the suite found it: started by the suite itself (pid kept to
// end it), or by systemd, which keeps it.
struct Service {
    pid_t pid = -1;
    bool ours = false;

    ~Service()
    {
        if (ours && pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// The unit's user and groups, without systemd: setpriv between the socket's
// owner and the program.
bool start(Service& service, const std::string& program)
{
    const group* input = ::getgrnam("input");
    if (!input)
        return false;
    const std::string uid = std::to_string(serviceUid);
    const std::string groups = "--groups=" + std::to_string(input->gr_gid);
    service.ours = true;
    service.pid = ::fork();
    if (service.pid == 0) {
        ::execlp("systemd-socket-activate", "systemd-socket-activate", "-l", socketPath.c_str(), "setpriv",
                 ("--reuid=" + uid).c_str(), ("--regid=" + uid).c_str(), groups.c_str(), "--inh-caps=-all",
                 "--bounding-set=-all", "--no-new-privs", program.c_str(), nullptr);
        ::_exit(127);
    }
    for (int i = 0; i < 200 && !std::filesystem::exists(socketPath); ++i)
        std::this_thread::sleep_for(50ms);
    // The socket unit's SocketMode=0666.
    return std::filesystem::exists(socketPath) && ::chmod(socketPath.c_str(), 0666) == 0;
}

// Under systemd, the service's process once a connection has started it.
pid_t mainPid()
{
    const std::string pid = output("systemctl show -P MainPID brisko-modifiers.service");
    return pid.empty() ? -1 : std::stoi(pid);
}

// The effective uid a process runs as.
std::optional<uid_t> uidOf(pid_t pid)
{
    struct stat process {};
    if (::stat(("/proc/" + std::to_string(pid)).c_str(), &process) != 0)
        return std::nullopt;
    return process.st_uid;
}

// The service's open files that are input nodes, by fd number and node.
// Known by their device numbers: a service with mounts of its own shows
// paths relative to them.
std::vector<std::pair<int, std::string>> inputNodesHeldBy(pid_t pid)
{
    std::map<dev_t, std::string> nodes;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/input", error)) {
        struct stat node {};
        if (entry.path().filename().string().starts_with("event") && ::stat(entry.path().c_str(), &node) == 0)
            nodes[node.st_rdev] = entry.path().string();
    }
    std::vector<std::pair<int, std::string>> held;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        struct stat file {};
        if (::stat(entry.path().c_str(), &file) != 0 || !S_ISCHR(file.st_mode))
            continue;
        if (const auto node = nodes.find(file.st_rdev); node != nodes.end())
            held.emplace_back(std::stoi(entry.path().filename().string()), node->second);
    }
    std::sort(held.begin(), held.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return held;
}

std::string joined(const std::vector<std::pair<int, std::string>>& nodes)
{
    std::string text;
    for (const auto& [fd, node] : nodes)
        text += (text.empty() ? "" : " ") + node;
    return text;
}

// Whether any of the service's input fds has an event waiting for it, seen
// through a copy of each (pidfd_getfd), polled and never read.
bool anythingQueuedFor(pid_t pid, const std::vector<std::pair<int, std::string>>& nodes)
{
    const int process = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (process < 0)
        return true;
    bool queued = false;
    for (const auto& [fd, node] : nodes) {
        const int copy = static_cast<int>(::syscall(SYS_pidfd_getfd, process, fd, 0));
        if (copy < 0) {
            queued = true;
            continue;
        }
        pollfd readable{.fd = copy, .events = POLLIN, .revents = 0};
        queued = queued || ::poll(&readable, 1, 0) != 0;
        ::close(copy);
    }
    ::close(process);
    return queued;
}

struct Key {
    const char* name;
    std::uint16_t code;
    std::uint8_t bit;
};

const Key keys[] = {
    {"Left Shift", KEY_LEFTSHIFT, ModifierReply::shift},   {"Right Shift", KEY_RIGHTSHIFT, ModifierReply::shift},
    {"Left Control", KEY_LEFTCTRL, ModifierReply::control}, {"Right Control", KEY_RIGHTCTRL, ModifierReply::control},
    {"Left Alt", KEY_LEFTALT, ModifierReply::alt},         {"AltGr", KEY_RIGHTALT, ModifierReply::alt},
    {"Left Super", KEY_LEFTMETA, ModifierReply::super},     {"Right Super", KEY_RIGHTMETA, ModifierReply::super},
    {"Caps Lock", KEY_CAPSLOCK, 0},
};

void press(GuestDevices::Device& keyboard, std::uint16_t code, int value)
{
    keyboard.frame({GuestDevices::event(EV_MSC, MSC_SCAN, code), GuestDevices::event(EV_KEY, code, value)});
}

int askMode(const char* path)
{
    if (socketPath != path)
        return 2;
    std::cout << describe(askOnce()) << '\n';
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--ask")
        return askMode(argv[2]);
    if (argc != 2) {
        std::cerr << "usage: modifier_service_vm_tests SERVICE_PROGRAM | --under-systemd\n";
        return 2;
    }
    const bool underSystemd = std::string(argv[1]) == "--under-systemd";
    std::signal(SIGPIPE, SIG_IGN);
    Verdicts verdicts(std::cout);
    const auto finish = [&] { return verdicts.finish() == 0 ? 0 : 1; };

    seatActive(::getuid());
    GuestDevices::Device usb(GuestDevices::usbKeyboard());
    GuestDevices::Device laptop(PairedHardware::atKeyboard());
    Service service;
    if (!run("udevadm settle --timeout=60") || !(underSystemd ? std::filesystem::exists(socketPath) : start(service, argv[1]))) {
        verdicts.verdict(false, "the service listens, as its socket unit has it");
        return finish();
    }
    const auto idle = askOnce();
    verdicts.verdict(idle == 0, "the seat's active user is answered: nothing held", describe(idle));
    if (underSystemd)
        service.pid = mainPid();
    const auto serviceUser = uidOf(service.pid);
    // DynamicUser takes its uid from 61184 to 65519; the suite's own start, 61000.
    verdicts.verdict(serviceUser && (underSystemd ? *serviceUser >= 61184 && *serviceUser <= 65519 : *serviceUser == serviceUid),
                     "the service runs as its own user, not root",
                     serviceUser ? "uid " + std::to_string(*serviceUser) : "no process");

    if (underSystemd) {
        // On the scale of 0 to 100 whose tenth systemd-analyze prints; SAFE is
        // up to 1.0 as printed.
        verdicts.verdict(run("systemd-analyze security --threshold=10 brisko-modifiers.service >/dev/null 2>&1"),
                         "systemd-analyze rates the running service's sandbox SAFE",
                         output("systemd-analyze security brisko-modifiers.service 2>&1 | tail -n 1"));
    }

    const group* input = ::getgrnam("input");
    for (GuestDevices::Device* keyboard : {&usb, &laptop}) {
        verdicts.verdict(run("udevadm info -q property -n " + keyboard->devnode() + " | grep -qx ID_INPUT_KEYBOARD=1"),
                         "udev takes the " + keyboard->name() + " for a keyboard");
        const std::string user = std::to_string(serviceUser.value_or(serviceUid));
        verdicts.verdict(input && run("setpriv --reuid=" + user + " --regid=" + user + " --groups="
                                      + std::to_string(input->gr_gid) + " test -r " + keyboard->devnode()),
                         "the service's user may read the " + keyboard->name(),
                         output("ls -l " + keyboard->devnode()));
    }
    for (GuestDevices::Device* keyboard : {&usb, &laptop}) {
        for (const Key& key : keys) {
            press(*keyboard, key.code, 1);
            const auto down = askOnce();
            press(*keyboard, key.code, 0);
            const auto up = askOnce();
            const std::string what = std::string(key.name) + " on the " + keyboard->name();
            verdicts.verdict(down == key.bit, what + (key.bit ? " pressed: its bit" : " pressed: nothing"),
                             describe(down));
            verdicts.verdict(up == 0, what + " released: nothing", describe(up));
        }
    }
    press(usb, KEY_LEFTSHIFT, 1);
    press(laptop, KEY_RIGHTCTRL, 1);
    const auto both = askOnce();
    verdicts.verdict(both == (ModifierReply::shift | ModifierReply::control),
                     "Shift on one keyboard and Control on the other: both", describe(both));
    // Kept open, each once, so that no question costs a close; and masked, so
    // that the kernel queues none of the keys just pressed for the service.
    // The VM's own PS/2 keyboard is one of the seat's too.
    const auto held = inputNodesHeldBy(service.pid);
    const std::string keyboardNodes = output("for node in /dev/input/event*; do udevadm info -q property -n "
                                             "\"$node\" | grep -qx ID_INPUT_KEYBOARD=1 && echo \"$node\"; done "
                                             "| sort | paste -s -d ' '");
    verdicts.verdict(joined(held) + "\n" == keyboardNodes, "the service holds each of udev's keyboards open, once",
                     "held: " + joined(held) + "; keyboards: " + keyboardNodes);
    verdicts.verdict(!held.empty() && !anythingQueuedFor(service.pid, held),
                     "nothing is queued for the service on its keyboards after keys were pressed");
    press(usb, KEY_LEFTSHIFT, 0);
    press(laptop, KEY_RIGHTCTRL, 0);

    {
        GuestDevices::Device late(GuestDevices::usbKeyboard());
        run("udevadm settle --timeout=60");
        press(late, KEY_LEFTALT, 1);
        const auto lateAlt = askOnce();
        verdicts.verdict(lateAlt == ModifierReply::alt, "a keyboard plugged in while the service runs counts",
                         describe(lateAlt));
        press(late, KEY_LEFTALT, 0);
    }
    run("udevadm settle --timeout=60");
    const auto unplugged = askOnce();
    verdicts.verdict(unplugged == 0, "after it is unplugged, the rest still answer", describe(unplugged));

    // Brisko's own client, as the tap thread asks it, against the real service.
    ModifierServiceClient client(socketPath);
    verdicts.verdict(eventually(10s, [&] {
                         client.maintain();
                         return client.tells();
                     }),
                     "Brisko's client finds the service and says it tells");
    verdicts.verdict(eventually(10s, [&] { return !client.held(); }), "Brisko's client: nothing held");
    press(laptop, KEY_LEFTMETA, 1);
    verdicts.verdict(eventually(10s, [&] { return client.held(); }), "Brisko's client: Super held");
    press(laptop, KEY_LEFTMETA, 0);
    verdicts.verdict(eventually(10s, [&] { return !client.held(); }), "Brisko's client: Super released");

    press(usb, KEY_LEFTSHIFT, 1);
    const auto other = askAs(otherUser);
    verdicts.verdict(!other, "another user is refused", describe(other));
    const std::string self = "/proc/self/exe";
    const std::string program = std::filesystem::read_symlink(self).string();
    // The guest runs in a chroot, where the kernel makes no user namespace:
    // the namespace is made from the root of the VM's first process (nsenter
    // of util-linux 2.41 enters no root without a namespace), whose busybox
    // enters the guest's root again from inside it.
    // Under systemd the suite runs in systemd's PID namespace, where the VM's
    // first process cannot be seen.
    if (underSystemd) {
        verdicts.skip("a caller in a user namespace of its own is refused (desktop_vm_modifiers asks it)");
    } else {
        const std::string userNamespace = output("chroot /proc/1/root /bin/unshare --user --map-root-user "
                                                 "/bin/chroot /newroot "
                                                 + program + " --ask " + socketPath + " 2>&1");
        verdicts.verdict(userNamespace == "closed\n", "a caller in a user namespace of its own is refused",
                         userNamespace);
    }
    const std::string pidNamespace = output("unshare --pid --fork " + program + " --ask " + socketPath);
    verdicts.verdict(pidNamespace == "closed\n", "a caller in a PID namespace of its own is refused", pidNamespace);
    const std::string host = output(program + " --ask " + socketPath);
    verdicts.verdict(host == "answer 1\n", "the same caller on the host is answered", host);

    const int kept = connected();
    const auto before = ask(kept);
    seatActive(1000);
    const auto switched = ask(kept);
    verdicts.verdict(before == ModifierReply::shift && !switched,
                     "a user switch at the seat refuses the next question on an answered connection",
                     describe(before) + ", then " + describe(switched));
    if (kept >= 0)
        ::close(kept);
    verdicts.verdict(eventually(10s, [&] {
                         client.held();
                         client.maintain();
                         return !client.tells();
                     }),
                     "after the user switch, Brisko's client no longer says it tells");
    seatActive(std::nullopt);
    const auto noSession = askOnce();
    verdicts.verdict(!noSession, "with no active session at the seat, no one is answered", describe(noSession));
    seatActive(::getuid());
    const auto back = askOnce();
    verdicts.verdict(back == ModifierReply::shift, "the user back at the seat is answered again", describe(back));
    press(usb, KEY_LEFTSHIFT, 0);
    return finish();
}
